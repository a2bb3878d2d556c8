#pragma once

// A recognised line as its invisible text is laid over the page: one cell
// a character, the spaces that belong between its words, and no gap
// between two cells, so that readers that copy text put a space where the
// text has one and nowhere else.

#include "assembly/recognition/text_recognition.h"

#include <vector>

namespace quirefold {

// Whether a space goes between a word that ends with `before` and the next,
// which starts with `after`: not between two Chinese or Japanese
// characters, nor next to their punctuation, where the writing has none.
bool space_between(char32_t before, char32_t after);

// One character's stretch along its line, in pixels: from `start` to just
// before `end`, x for a horizontal line, y for a vertical one.
struct text_cell {
  char32_t code = 0;
  int start = 0;
  int end = 0;
};

struct laid_out_line {
  pixel_box box;
  bool vertical = false;
  std::vector<text_cell> cells;  // in reading order, each where the last ends
};

// The cells of `line`: the characters of each run of words with no space
// between them shared evenly over the run's ink; a space, where one
// belongs, over the gap to the next run, so that a run's cells end at its
// ink.
laid_out_line lay_out(const recognised_line& line);

}  // namespace quirefold
