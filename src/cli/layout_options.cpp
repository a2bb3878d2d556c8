/*
 * Turns the text of each page layout option into points, enumerators or a resolution. The parse
 * functions judge the form of a text and give nullopt for what they do not take; the read
 * functions call them, store the result in the caller's variable and word the translated message
 * for a wrong value. Typed sides and margins go through the same number pattern and unit factors,
 * so equal lengths come out equal. read_page_size has to run before read_margin, which measures
 * the room left against the size it finds in the layout.
 */
#include "cli/layout_options.h"

#include "assembly/pdf/page_size.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quirefold {

namespace {

constexpr double points_per_inch = 72.0;
constexpr double millimetres_per_inch = 25.4;

// The least room a margin must leave for the picture, in points.
constexpr float least_room = 1.0f;

// A number as the values write it: digits, and a fraction after a point.
const QString number = QStringLiteral("([0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)");
// Has exactly one capturing group, as `number` does. parse_page_size and parse_length pick their
// captures by position, so another capturing group in either pattern would shift them.
const QString unit = QStringLiteral("(mm|cm|in|pt)");

// Anchored at both ends, so that "10mm2" is refused rather than read as 10mm. Letter case is
// ignored: "210X297MM" matches too.
QRegularExpression whole(const QString& pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                            QRegularExpression::CaseInsensitiveOption);
}

// Points in one `unit_name`: 72 for in, about 2.835 for mm. The patterns let only four units
// through, so what falls to the end is pt, at 1.
double points_per(const QString& unit_name) {
  const QString name = unit_name.toLower();
  if (name == u"mm") {
    return points_per_inch / millimetres_per_inch;
  }
  if (name == u"cm") {
    return 10.0 * points_per_inch / millimetres_per_inch;
  }
  if (name == u"in") {
    return points_per_inch;
  }
  return 1.0;
}

// `value` of `unit_name` in points; none where that is not a finite
// float.
std::optional<float> in_points(const QString& value, const QString& unit_name) {
  // Multiplied as double and narrowed once. The patterns set no limit on the digits, so the check
  // below is what stops a huge number.
  const auto points = static_cast<float>(value.toDouble() * points_per(unit_name));
  if (!std::isfinite(points)) {
    return std::nullopt;
  }
  return points;
}

struct named_size {
  const char* name;
  double width;  // in `unit`
  double height;
  const char* unit;
};

// ISO 216 A sizes, ISO B5, and the American sizes, portrait.
constexpr named_size named_sizes[] = {
    {"a0", 841, 1189, "mm"},  {"a1", 594, 841, "mm"}, {"a2", 420, 594, "mm"},
    {"a3", 297, 420, "mm"},   {"a4", 210, 297, "mm"}, {"a5", 148, 210, "mm"},
    {"a6", 105, 148, "mm"},   {"b5", 176, 250, "mm"}, {"letter", 8.5, 11, "in"},
    {"legal", 8.5, 14, "in"},
};

// Each value of --orientation and --fit, as typed.
struct orientation_word {
  const char* word;
  page_orientation value;
};
constexpr orientation_word orientation_words[] = {
    {"portrait", page_orientation::portrait},
    {"landscape", page_orientation::landscape},
    {"auto", page_orientation::as_picture},
};

struct fit_word {
  const char* word;
  picture_fit value;
};
constexpr fit_word fit_words[] = {
    {"into", picture_fit::into},       {"fill", picture_fit::fill},
    {"exact", picture_fit::exact},     {"shrink", picture_fit::shrink},
    {"enlarge", picture_fit::enlarge},
};

// Finds `text` in a table of words, ignoring case. The table's length and the type of its `value`
// are deduced, so one body serves both tables, and a new word needs only a new row.
template <typename Word, size_t count>
auto parse_word(const QString& text, const Word (&words)[count])
    -> std::optional<decltype(words[0].value)> {
  for (const Word& word : words) {
    if (text.compare(QLatin1String(word.word), Qt::CaseInsensitive) == 0) {
      return word.value;
    }
  }
  return std::nullopt;
}

QString points_text(float points) { return QString::number(double(points), 'g', 6); }

}  // namespace

std::optional<page_extent> parse_page_size(const QString& text) {
  for (const named_size& size : named_sizes) {
    if (text.compare(QLatin1String(size.name), Qt::CaseInsensitive) == 0) {
      const double scale = points_per(QLatin1String(size.unit));
      return page_extent{static_cast<float>(size.width * scale),
                         static_cast<float>(size.height * scale)};
    }
  }
  // Captures 1 and 2 are the sides and 3 the unit they share. "210x297mm" gives 210 × 72 / 25.4 =
  // 595.276 by 841.89 points, the same as "a4" from the table.
  static const QRegularExpression sides = whole(number + QStringLiteral("x") + number + unit);
  const QRegularExpressionMatch match = sides.match(text);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  const auto width = in_points(match.captured(1), match.captured(3));
  const auto height = in_points(match.captured(2), match.captured(3));
  // The pattern has no sign but does match "0", so zero sides are turned away here.
  if (!width || !height || *width <= 0.0f || *height <= 0.0f) {
    return std::nullopt;
  }
  return page_extent{*width, *height};
}

std::optional<float> parse_length(const QString& text) {
  // Nothing needs a unit.
  static const QRegularExpression zero = whole(QStringLiteral("0+(\\.0*)?"));
  // Takes "0", "00" and "0.0"; "0mm" goes on to the pattern with a unit and gives 0 as well.
  if (zero.match(text).hasMatch()) {
    return 0.0f;
  }
  static const QRegularExpression length = whole(number + unit);
  const QRegularExpressionMatch match = length.match(text);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  return in_points(match.captured(1), match.captured(2));
}

std::optional<float> parse_dpi(const QString& text) {
  static const QRegularExpression dots = whole(number);
  if (!dots.match(text).hasMatch()) {
    return std::nullopt;
  }
  const auto dpi = static_cast<float>(text.toDouble());
  if (!std::isfinite(dpi) || dpi <= 0.0f) {
    return std::nullopt;
  }
  return dpi;
}

std::optional<page_orientation> parse_orientation(const QString& text) {
  return parse_word(text, orientation_words);
}

std::optional<picture_fit> parse_fit(const QString& text) { return parse_word(text, fit_words); }

QString read_page_size(const QString& option, const QString& text, page_layout& layout) {
  // Assigned before any check: text that cannot be parsed leaves the layout without a size, and
  // one out of range stays in it beside the returned message.
  layout.page_size = parse_page_size(text);
  if (!layout.page_size) {
    return QCoreApplication::translate(
               "cli",
               "%1: \"%2\" is not a page size: give A0 to A6, B5, Letter, Legal, or "
               "WIDTHxHEIGHT with a unit of mm, cm, in or pt (210x297mm)")
        .arg(option, text);
  }
  const page_extent size = *layout.page_size;
  if (std::min(size.width, size.height) < min_page_side ||
      std::max(size.width, size.height) > max_page_side) {
    // All six values go into one arg call, which replaces them in a single pass, so a "%3" inside
    // the typed text is not filled in as a placeholder.
    return QCoreApplication::translate(
               "cli", "%1: \"%2\" is %3 × %4 pt, and a page side must be %5 to %6 pt")
        .arg(option, text, points_text(size.width), points_text(size.height),
             points_text(min_page_side), points_text(max_page_side));
  }
  return {};
}

QString read_orientation(const QString& option, const QString& text, page_layout& layout) {
  const auto orientation = parse_orientation(text);
  if (!orientation) {
    return QCoreApplication::translate("cli", "%1: \"%2\" is none of portrait, landscape, auto")
        .arg(option, text);
  }
  layout.orientation = *orientation;
  return {};
}

QString read_fit(const QString& option, const QString& text, page_layout& layout) {
  const auto fit = parse_fit(text);
  if (!fit) {
    return QCoreApplication::translate("cli",
                                       "%1: \"%2\" is none of into, fill, exact, shrink, enlarge")
        .arg(option, text);
  }
  layout.fit = *fit;
  return {};
}

QString read_margin(const QString& option, const QString& text, page_layout& layout) {
  const auto margin = parse_length(text);
  if (!margin) {
    return QCoreApplication::translate(
               "cli",
               "%1: \"%2\" is not a length: give a number with mm, cm, in or pt (10mm, 0.5in)")
        .arg(option, text);
  }
  layout.margin = *margin;
  // The room the margins leave across the shorter side of the page, or
  // of the largest page readers take.
  if (layout.page_size) {
    // The shorter side is the tighter one whichever way the page is turned, so the orientation
    // need not be known yet. On A4 it is 595.276 pt: a margin of 100mm (283.465 pt) leaves 28.3 pt
    // and passes, one of 105mm leaves about 0 and is refused.
    const float side = std::min(layout.page_size->width, layout.page_size->height);
    if (side - 2.0f * layout.margin < least_room) {
      return QCoreApplication::translate(
                 "cli",
                 "%1: \"%2\" on every side leaves no room for the picture on a page whose "
                 "shorter side is %3 pt")
          .arg(option, text, points_text(side));
    }
  } else if (max_page_side - 2.0f * layout.margin < least_room) {
    return QCoreApplication::translate(
               "cli",
               "%1: \"%2\" on every side leaves no room for the picture on a page of at most "
               "%3 pt a side")
        .arg(option, text, points_text(max_page_side));
  }
  return {};
}

QString read_dpi(const QString& option, const QString& text, std::optional<float>& dpi) {
  dpi = parse_dpi(text);
  if (!dpi) {
    return QCoreApplication::translate(
               "cli", "%1: \"%2\" is not a resolution: give dots per inch, a number over 0 (300)")
        .arg(option, text);
  }
  return {};
}

}  // namespace quirefold
