#include "cli/terminal_line.h"

#include <QChar>

#include <algorithm>
#include <iterator>

namespace quirefold {

namespace {

struct code_range {
  char32_t first;
  char32_t last;
};

// The wide (W) and fullwidth (F) ranges of Unicode's East Asian Width that
// Chinese, Japanese and Korean text uses. Our own table rather than the C
// library's wcwidth(): Windows has none, and glibc's knows these widths
// only under a UTF-8 locale, which the command line cannot count on.
constexpr code_range wide_ranges[] = {
    {0x1100, 0x115F},    // Hangul Jamo, initial consonants
    {0x2E80, 0x303E},    // CJK radicals, Kangxi radicals, CJK symbols and punctuation
    {0x3041, 0x33FF},    // kana, Bopomofo, Hangul compatibility Jamo, enclosed CJK
    {0x3400, 0x4DBF},    // CJK unified ideographs extension A
    {0x4E00, 0x9FFF},    // CJK unified ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xA960, 0xA97F},    // Hangul Jamo extended A
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE10, 0xFE19},    // vertical forms
    {0xFE30, 0xFE6F},    // CJK compatibility forms, small form variants
    {0xFF00, 0xFF60},    // fullwidth forms
    {0xFFE0, 0xFFE6},    // fullwidth signs
    {0x20000, 0x2FFFD},  // CJK unified ideographs extensions B to F
    {0x30000, 0x3FFFD},  // extension G and on
};

int code_columns(char32_t code) {
  switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
      return 0;
    default:
      break;
  }
  const auto range = std::upper_bound(
      std::begin(wide_ranges), std::end(wide_ranges), code,
      [](char32_t value, const code_range& candidate) { return value < candidate.first; });
  return range != std::begin(wide_ranges) && code <= std::prev(range)->last ? 2 : 1;
}

// The character at `at`, which moves past it (past both halves of a
// surrogate pair).
char32_t next_code(QStringView text, qsizetype& at) {
  const QChar first = text[at++];
  if (first.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate()) {
    return QChar::surrogateToUcs4(first, text[at++]);
  }
  return first.unicode();
}

}  // namespace

int terminal_columns(QStringView text) {
  int columns = 0;
  for (qsizetype at = 0; at < text.size();) {
    columns += code_columns(next_code(text, at));
  }
  return columns;
}

QString fitted_to_columns(const QString& text, int columns) {
  int used = 0;
  for (qsizetype at = 0; at < text.size();) {
    const qsizetype start = at;
    used += code_columns(next_code(text, at));
    if (used > columns) {
      return text.left(start);
    }
  }
  return text;
}

QString terminal_line::show(const QString& text, int width) {
  const QString fitted = fitted_to_columns(text, width - 1);
  QString out = clear() + fitted;
  columns_ = terminal_columns(fitted);
  return out;
}

QString terminal_line::clear() {
  if (columns_ == 0) {
    return {};
  }
  const QString out = u'\r' + QString(columns_, u' ') + u'\r';
  columns_ = 0;
  return out;
}

}  // namespace quirefold
