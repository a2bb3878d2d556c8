/*
 * Reads the stem of a file name as a signed whole number of unlimited length, and orders such
 * numbers. parse_page_number does the reading and throws not_a_page_number for other text;
 * stem_key rewords that failure to name the entry, while has_page_number turns it into false. The
 * comparison relies on the form the parser leaves: no leading zeros and no negative zero.
 */
#include "assembly/order/page_key.h"

#include <QChar>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringView>

namespace quirefold {

std::strong_ordering operator<=>(const page_key& a, const page_key& b) {
  if (a.negative != b.negative) {
    return a.negative ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Without leading zeros, a longer magnitude is the larger one.
  std::strong_ordering magnitude = a.digits.size() <=> b.digits.size();
  if (magnitude == 0) {
    // Digits of equal length compare as text just as they do as numbers: "12" before "13".
    magnitude = a.digits.compare(b.digits) <=> 0;
  }
  if (a.negative) {
    // The larger magnitude is the smaller negative number: for -12 and -5 the magnitude is
    // greater, and comparing 0 with it turns that into less.
    return 0 <=> magnitude;
  }
  return magnitude;
}

std::string page_key::to_string() const { return negative ? "-" + digits : digits; }

QString name_stem(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading or final dot splits nothing off, so ".5" and "12." stay whole, while "1.2.png" gives
  // "1.2".
  if (dot > 0 && dot < name.size() - 1) {
    return name.left(dot);
  }
  return name;
}

namespace {

// `reason` is marked for translation where it is written.
[[noreturn]] void refuse(const QString& stem, const char* reason) {
  throw not_a_page_number(
      QCoreApplication::translate("page_key", "\"%1\" is not a whole number (%2)")
          .arg(stem, QCoreApplication::translate("page_key", reason)));
}

}  // namespace

page_key parse_page_number(const QString& stem) {
  // Whole code points, so that digits outside the Basic Multilingual Plane
  // (for example mathematical digits) count like any other.
  const QList<uint> text = stem.toUcs4();
  qsizetype at = 0;
  const qsizetype end = text.size();

  while (at < end && QChar::isSpace(text[at])) {
    ++at;
  }
  page_key key;
  bool negative = false;
  if (at < end && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }

  std::string digits;
  bool after_digit = false;
  bool pending_underscore = false;
  for (; at < end; ++at) {
    const uint c = text[at];
    if (QChar::category(c) == QChar::Number_DecimalDigit) {
      digits.push_back(static_cast<char>('0' + QChar::digitValue(c)));
      after_digit = true;
      pending_underscore = false;
    } else if (c == '_') {
      if (!after_digit || pending_underscore) {
        refuse(stem, QT_TRANSLATE_NOOP("page_key", "an underscore must stand between two digits"));
      }
      // Stays set until a digit clears it: "1__2" fails at the second underscore, "1_" after the
      // loop.
      pending_underscore = true;
    } else {
      break;
    }
  }
  if (digits.empty()) {
    refuse(stem, QT_TRANSLATE_NOOP("page_key", "it has no digits where the number should be"));
  }
  if (pending_underscore) {
    refuse(stem, QT_TRANSLATE_NOOP("page_key", "an underscore must stand between two digits"));
  }
  while (at < end && QChar::isSpace(text[at])) {
    ++at;
  }
  // Text is left over, as in "12a" or "1 2".
  if (at != end) {
    refuse(stem, QT_TRANSLATE_NOOP(
                     "page_key", "only digits, one sign and white space around them may form it"));
  }

  const std::size_t first = digits.find_first_not_of('0');
  // "007" becomes "7" and "000" becomes "0"; "-0" loses its sign, so that it equals "0".
  key.digits = first == std::string::npos ? "0" : digits.substr(first);
  key.negative = negative && key.digits != "0";
  return key;
}

page_key stem_key(const QString& entry) {
  try {
    return parse_page_number(name_stem(QFileInfo(entry).fileName()));
  } catch (const not_a_page_number& failure) {
    throw not_a_page_number(QCoreApplication::translate(
                                "page_key", "entry \"%1\": its name must be a page number, but %2")
                                .arg(entry, QString::fromStdString(failure.what())));
  }
}

bool has_page_number(const QString& entry) {
  try {
    parse_page_number(name_stem(QFileInfo(entry).fileName()));
    return true;
  } catch (const not_a_page_number&) {
    return false;
  }
}

}  // namespace quirefold
