/*
 * Reads the JPEG quality and the bilevel threshold factor, checking first the form of the text and
 * then its range, and returns a message for a wrong value.
 */
#include "cli/reduction_options.h"

#include "assembly/encoding/bilevel_threshold.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace quirefold {

namespace {

constexpr int least_quality = 1;
constexpr int most_quality = 100;

}  // namespace

std::optional<int> parse_jpeg_quality(const QString& text) {
  // At most three digits, so toInt cannot overflow; "0" and "999" still match and fall to the
  // range check.
  static const QRegularExpression digits(QRegularExpression::anchoredPattern(u"[0-9]{1,3}"));
  if (!digits.match(text).hasMatch()) {
    return std::nullopt;
  }
  const int quality = text.toInt();
  if (quality < least_quality || quality > most_quality) {
    return std::nullopt;
  }
  return quality;
}

QString read_jpeg_quality(const QString& option, const QString& text,
                          picture_reduction& reduction) {
  reduction.jpeg_quality = parse_jpeg_quality(text);
  if (!reduction.jpeg_quality) {
    return QCoreApplication::translate(
               "cli", "%1: \"%2\" is not a JPEG quality: give a whole number from %3 to %4")
        .arg(option, text)
        .arg(least_quality)
        .arg(most_quality);
  }
  return {};
}

QString read_bilevel(const QString& option, const QString& text, std::optional<float>& k) {
  static const QRegularExpression number(QRegularExpression::anchoredPattern(u"[0-9]*\\.?[0-9]+"));
  bool read = false;
  const float value = text.toFloat(&read);
  // The pattern keeps out signs, exponents and "nan", which would slip past both range
  // comparisons. `k` is written only after every check, so a refused value leaves it as it was.
  if (!number.match(text).hasMatch() || !read || value < least_sauvola_k ||
      value > most_sauvola_k) {
    return QCoreApplication::translate(
               "cli", "%1: \"%2\" is not a threshold factor: give a number from %3 to %4")
        .arg(option, text)
        .arg(least_sauvola_k)
        .arg(most_sauvola_k);
  }
  k = value;
  return {};
}

}  // namespace quirefold
