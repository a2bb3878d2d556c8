#include "assembly/recognition/text_cells.h"

#include <algorithm>

namespace quirefold {

namespace {

// Han ideographs of every block, kana and the CJK letters written without
// spaces between words.
bool is_unspaced_letter(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) ||  // radicals
         (c >= 0x3040 && c <= 0x30FF) ||  // hiragana, katakana
         (c >= 0x3100 && c <= 0x312F) ||  // bopomofo
         (c >= 0x31C0 && c <= 0x31FF) ||  // strokes, katakana extension
         (c >= 0x3400 && c <= 0x4DBF) ||  // extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
         (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
         (c >= 0x20000 && c <= 0x3FFFF);  // extensions B and after
}

// Punctuation and forms of Chinese and Japanese text, which take no space
// on either side: 、。「」（）, full-width ，！？ and the like.
bool is_wide_punctuation(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF65) || c == 0x2014 || c == 0x2026 || c == 0x00B7 || c == 0x201C ||
         c == 0x201D || c == 0x2018 || c == 0x2019;
}

int leading(const pixel_box& box, bool vertical) { return vertical ? box.top : box.left; }
int trailing(const pixel_box& box, bool vertical) { return vertical ? box.bottom : box.right; }

}  // namespace

bool space_between(char32_t before, char32_t after) {
  if (is_wide_punctuation(before) || is_wide_punctuation(after)) {
    return false;
  }
  return !(is_unspaced_letter(before) && is_unspaced_letter(after));
}

laid_out_line lay_out(const recognised_line& line) {
  laid_out_line out{line.box, line.vertical, {}};
  const bool vertical = line.vertical;
  const auto& words = line.words;
  int at = words.empty() ? 0 : leading(words.front().box, vertical);
  // Words with no space between them (Chinese, where each character may
  // be a word) go as one run, its characters shared out evenly over the
  // run's ink: they are as wide as each other, and the recognizer's boxes
  // of single characters are rough where those of a run's ends are not.
  for (size_t first = 0; first < words.size();) {
    size_t last = first;
    while (last + 1 < words.size() &&
           !space_between(words[last].codes.back(), words[last + 1].codes.front())) {
      ++last;
    }
    std::u32string codes;
    for (size_t w = first; w <= last; ++w) {
      codes += words[w].codes;
    }
    const bool more = last + 1 < words.size();
    const int next = more ? leading(words[last + 1].box, vertical) : 0;
    int end = trailing(words[last].box, vertical);
    if (more) {
      end = std::min(end, next);
    }
    const int count = static_cast<int>(codes.size());
    end = std::max(end, at + count);
    const int start = at;
    for (int c = 0; c < count; ++c) {
      const int cell_end = start + (end - start) * (c + 1) / count;
      out.cells.push_back({codes[static_cast<size_t>(c)], at, cell_end});
      at = cell_end;
    }
    if (more) {
      // The space fills the gap to the next run.
      const int space_end = std::max(next, at + 1);
      out.cells.push_back({U' ', at, space_end});
      at = space_end;
    }
    first = last + 1;
  }
  return out;
}

}  // namespace quirefold
