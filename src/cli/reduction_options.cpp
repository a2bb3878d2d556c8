/*
 * Reads the two options that shrink stored pictures into a picture_reduction. Repeat checks and
 * resolution parsing are borrowed from the layout options, so --max-dpi accepts the same numbers
 * as --dpi; only the JPEG quality has a parser of its own. An option that is not given leaves its
 * field as picture_reduction initialises it.
 */
#include "cli/reduction_options.h"

#include "cli/layout_options.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace quirefold {

namespace {

const QString max_dpi_name = QStringLiteral("max-dpi");
const QString jpeg_quality_name = QStringLiteral("jpeg-quality");

constexpr int least_quality = 1;
constexpr int most_quality = 100;

QString option(const QString& name) { return QStringLiteral("--") + name; }

}  // namespace

std::optional<int> parse_jpeg_quality(const QString& text) {
  // At most three digits, so toInt() cannot overflow. That still admits 0 and 101 to 999, which
  // the range check refuses; "085" is read as 85.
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

void add_reduction_options(QCommandLineParser& parser) {
  parser.addOption(QCommandLineOption(
      max_dpi_name,
      QCoreApplication::translate(
          "cli",
          "Downsample every picture drawn finer than N dots per inch, at the size its page "
          "draws it, to at most N (and more than N/2) dots per inch, averaging in linear light; "
          "none is enlarged, and one at or below N stays as it is. Without --jpeg-quality a "
          "downsampled picture is stored without loss, or as a JPEG that looks the same where "
          "its source was lossy (JPEG, lossy WebP, HEIC ...)."),
      QStringLiteral("N")));
  parser.addOption(QCommandLineOption(
      jpeg_quality_name,
      QCoreApplication::translate(
          "cli",
          "Store every picture as a JPEG of quality Q (1 to 100) where that is smaller than how "
          "it is stored without this option (a JPEG file is re-encoded only then), and every "
          "picture that --max-dpi downsamples as one; alpha stays a soft mask without loss."),
      QStringLiteral("Q")));
}

std::optional<picture_reduction> read_reduction(const QCommandLineParser& parser, QString& error) {
  picture_reduction reduction;
  // Repeats are checked first, and the || stops at the first failure, so `error` holds the message
  // of that one failure.
  if (!given_at_most_once(parser, {max_dpi_name, jpeg_quality_name}, error) ||
      !read_dpi_option(parser, max_dpi_name, reduction.max_dpi, error)) {
    return std::nullopt;
  }
  // isSet() tells an absent option from one given an empty value, which then fails the digit
  // pattern and is reported. value() would return the last of several, but repeats have been
  // refused above.
  if (parser.isSet(jpeg_quality_name)) {
    const QString text = parser.value(jpeg_quality_name);
    reduction.jpeg_quality = parse_jpeg_quality(text);
    if (!reduction.jpeg_quality) {
      error = QCoreApplication::translate(
                  "cli", "%1: \"%2\" is not a JPEG quality: give a whole number from %3 to %4")
                  .arg(option(jpeg_quality_name), text)
                  .arg(least_quality)
                  .arg(most_quality);
      return std::nullopt;
    }
  }
  return reduction;
}

}  // namespace quirefold
