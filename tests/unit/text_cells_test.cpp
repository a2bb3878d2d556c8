// How a recognised line is laid over its page: which word gaps get a
// space, and cells that follow each other with no gap.

#include "assembly/recognition/text_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quirefold {
namespace {

// Checks the spacing rule on pairs of characters, then whole lines built from word boxes. The line
// tests pass their words through one helper, which lays them out and checks that the cells touch
// and have a width, so a test adds just the text and the edges it cares about.
struct spacing_case {
  char32_t before;
  char32_t after;
  bool spaced;
};

TEST(text_cells, a_space_goes_between_words_except_in_chinese_and_next_to_its_punctuation) {
  // Hangul is spaced like Latin, and a digit before an ideograph gets a space too, while fullwidth
  // punctuation suppresses it on either side.
  const spacing_case cases[] = {
      {U'中', U'文', false}, {U'あ', U'漢', false}, {U'd', U'w', true},   {U'中', U'P', true},
      {U'6', U'年', true},   {U'，', U'我', false}, {U'n', U'。', false}, {U'」', U'A', false},
      {U'.', U'T', true},    {U'한', U'국', true},
  };
  for (const spacing_case& c : cases) {
    EXPECT_EQ(space_between(c.before, c.after), c.spaced)
        << std::hex << static_cast<unsigned>(c.before) << " " << static_cast<unsigned>(c.after);
  }
}

// The default top and bottom let horizontal tests give left and right alone; the box itself takes
// left, top, right, bottom.
recognised_word word(const std::u32string& text, int left, int right, int top = 10,
                     int bottom = 40) {
  recognised_word made;
  made.box = {left, top, right, bottom};
  made.codes = text;
  return made;
}

std::u32string codes(const laid_out_line& line) {
  std::u32string out;
  for (const text_cell& cell : line.cells) {
    out.push_back(cell.code);
  }
  return out;
}

void expect_contiguous(const laid_out_line& line) {
  for (size_t i = 1; i < line.cells.size(); ++i) {
    EXPECT_EQ(line.cells[i].start, line.cells[i - 1].end) << "cell " << i;
    EXPECT_GT(line.cells[i].end, line.cells[i].start) << "cell " << i;
  }
}

// The cells of a line of `words`, checked to follow each other.
laid_out_line laid_out(std::vector<recognised_word> words, bool vertical = false) {
  recognised_line line;
  // Needs at least one word, and has to read the box before the words are moved away below.
  line.box = words.front().box;
  line.vertical = vertical;
  line.words = std::move(words);
  laid_out_line laid = lay_out(line);
  expect_contiguous(laid);
  return laid;
}

TEST(text_cells, chinese_words_run_together_over_their_ink) {
  const laid_out_line laid =
      laid_out({word(U"人工", 100, 200), word(U"智", 210, 250), word(U"能。", 290, 400)});
  EXPECT_EQ(codes(laid), U"人工智能。");
  EXPECT_EQ(laid.cells.front().start, 100);
  EXPECT_EQ(laid.cells.back().end, 400);
  for (const text_cell& cell : laid.cells) {
    // Five characters share the whole span from 100 to 400, 300 / 5 = 60 each, so the gaps between
    // the boxes vanish.
    EXPECT_EQ(cell.end - cell.start, 60);
  }
}

TEST(text_cells, latin_words_end_at_their_ink_and_a_space_fills_each_gap) {
  const laid_out_line laid =
      laid_out({word(U"The", 0, 90), word(U"fox", 120, 200), word(U"中文", 230, 300)});
  EXPECT_EQ(codes(laid), U"The fox 中文");
  EXPECT_EQ(laid.cells[2].end, 90);
  // Cell 3 is the space after "The": it runs from 90, where the ink ends, to 120, where "fox"
  // starts.
  EXPECT_EQ(laid.cells[3].code, U' ');
  EXPECT_EQ(laid.cells[3].end, 120);
  EXPECT_EQ(laid.cells[6].end, 200);
  EXPECT_EQ(laid.cells.back().end, 300);
}

TEST(text_cells, a_vertical_line_runs_down_its_column) {
  const laid_out_line laid =
      laid_out({word(U"床前", 500, 560, 100, 220), word(U"明月", 500, 560, 240, 400)}, true);
  EXPECT_TRUE(laid.vertical);
  EXPECT_EQ(codes(laid), U"床前明月");
  // Start and end are now the boxes' top and bottom, 100 and 400, not their left and right.
  EXPECT_EQ(laid.cells.front().start, 100);
  EXPECT_EQ(laid.cells.back().end, 400);
}

// Boxes that overlap or come in the wrong order still give cells that
// follow each other.
TEST(text_cells, overlapping_boxes_still_give_cells_in_order) {
  // The second word lies left of the first, yet the text keeps the order given; the helper checks
  // the cells' positions.
  EXPECT_EQ(codes(laid_out({word(U"ab", 50, 100), word(U"cd", 0, 40)})), U"ab cd");
}

}  // namespace
}  // namespace quirefold
