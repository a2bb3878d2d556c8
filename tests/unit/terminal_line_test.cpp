// The command line's progress line on a terminal: the columns a text takes
// there, and a line written over and over that never wraps onto a second
// one, whatever its language and the terminal's width.

#include "cli/terminal_line.h"

#include <QList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quirefold {
namespace {

struct columns_case {
  const char16_t* text;
  int columns;
};

TEST(terminal_line, wide_east_asian_characters_take_two_columns_and_marks_none) {
  const columns_case cases[] = {
      {u"", 0},
      {u"Recognising text: 12 of 40 pages, 0:31", 38},
      {u"café", 4},
      {u"cafe\u0301", 4},               // e and a combining acute accent
      {u"正在识别文字：第 12 页", 22},  // ideographs and fullwidth punctuation
      {u"「中文」、。", 12},            // CJK brackets and punctuation
      {u"ＡＢ１", 6},                   // fullwidth forms
      {u"ｶﾀｶﾅ", 4},                     // halfwidth katakana
      {u"カタカナ ひらがな", 17},
      {u"한국어", 6},
      {u"\U00020000\U0002A6D6", 4},  // extension B, as surrogate pairs
      {u"a\u200Bb", 2},              // a zero-width space
      {u"\u00E9\u2026\u00D7", 3},    // Latin-1, an ellipsis: narrow
  };
  for (const columns_case& c : cases) {
    EXPECT_EQ(terminal_columns(QString::fromUtf16(c.text)), c.columns)
        << QString::fromUtf16(c.text).toStdString();
  }
}

struct fit_case {
  const char16_t* text;
  int columns;
  const char16_t* fitted;
};

TEST(terminal_line, a_text_is_cut_to_the_columns_without_splitting_a_character) {
  const fit_case cases[] = {
      {u"pages", 5, u"pages"},
      {u"pages", 4, u"page"},
      {u"一二三", 6, u"一二三"},
      {u"一二三", 5, u"一二"},
      {u"a一b", 2, u"a"},
      {u"\U00020000\U00020001", 3, u"\U00020000"},
      {u"cafe\u0301s", 4, u"cafe\u0301"},  // the accent stays with its letter
      {u"text", 0, u""},
      {u"text", -1, u""},
  };
  for (const fit_case& c : cases) {
    EXPECT_EQ(fitted_to_columns(QString::fromUtf16(c.text), c.columns),
              QString::fromUtf16(c.fitted))
        << QString::fromUtf16(c.text).toStdString() << " in " << c.columns;
  }
}

// A terminal `width` columns wide that wraps as soon as a line is full, as
// the Windows console does (xterm waits for the next character): what is
// on its first line, and how many lines the cursor went down.
class terminal {
 public:
  explicit terminal(int width) : cells_(static_cast<size_t>(width), u' ') {}

  void write(const QString& text) {
    const int width = static_cast<int>(cells_.size());
    for (const uint code : text.toUcs4()) {
      if (code == U'\r') {
        column_ = 0;
        continue;
      }
      const char32_t one = code;
      const int columns = terminal_columns(QString::fromUcs4(&one, 1));
      if (column_ + columns > width) {
        next_line();
      }
      for (int i = 0; i < columns; ++i) {
        put(i == 0 ? one : U' ');
      }
      if (column_ == width) {
        next_line();
      }
    }
  }
  int lines_down() const { return lines_down_; }
  std::u32string first_line() const { return cells_; }

 private:
  void put(char32_t code) {
    if (lines_down_ == 0) {
      cells_[static_cast<size_t>(column_)] = code;
    }
    ++column_;
  }
  void next_line() {
    ++lines_down_;
    column_ = 0;
  }

  std::u32string cells_;
  int column_ = 0;
  int lines_down_ = 0;
};

struct line_case {
  const char* name;
  std::vector<QString> shown;  // one after the other
  int width;
  int columns_left;  // shown of the last text
};

TEST(terminal_line, stays_on_one_line_and_goes_away_whole) {
  const QString ascii =
      QStringLiteral("Recognising text: 1234 of 5678 pages, 12:34, about 56:07 left");
  const QString chinese =
      QStringLiteral("正在识别文字：第 1234 页，共 5678 页，已用 12:34，约剩 56:07");
  const QString long_ascii = QString(100, u'x');
  const QString long_chinese = QString(60, u'字');
  const line_case cases[] = {
      {"short_ascii", {ascii}, 80, 61},
      {"short_chinese", {chinese}, 80, 60},
      {"ascii_longer_than_the_terminal", {long_ascii}, 80, 79},
      {"chinese_longer_than_the_terminal", {long_chinese}, 80, 78},
      {"one_after_the_other", {ascii, long_chinese, chinese, long_ascii}, 80, 79},
      {"a_narrow_terminal", {chinese, ascii}, 20, 19},
      {"filling_the_terminal_less_one", {QString(79, u'x')}, 80, 79},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.name);
    terminal screen(c.width);
    terminal_line line;
    QString last;
    for (const QString& text : c.shown) {
      last = line.show(text, c.width);
      screen.write(last);
    }
    EXPECT_EQ(terminal_columns(last.mid(last.lastIndexOf(u'\r') + 1)), c.columns_left);
    EXPECT_TRUE(line.shown());
    screen.write(line.clear());
    EXPECT_FALSE(line.shown());
    EXPECT_EQ(screen.lines_down(), 0);
    EXPECT_EQ(screen.first_line(), std::u32string(static_cast<size_t>(c.width), U' '));
    EXPECT_EQ(line.clear(), QString());
  }
}

}  // namespace
}  // namespace quirefold
