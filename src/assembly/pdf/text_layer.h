#pragma once

// The invisible text over a page: text in render mode 3, which draws
// nothing, in a font without glyphs whose every code is its own Unicode
// character (UTF-16, Identity-H, mapped back by its ToUnicode CMap), so
// that readers search, select and copy the text while the page shows
// exactly what it showed before.

#include "assembly/pdf/mupdf_layer.h"

#include <vector>

namespace quirefold {

// One line of the layer, in the page's default user space: its origin,
// its direction (a unit vector along the line: (1, 0) for horizontal
// text, (0, -1) for text written downwards), its height across that
// direction, and its characters, each with its length along the line,
// one after the other.
struct text_layer_line {
  fz_point origin{};
  fz_point direction{1, 0};
  float size = 0;
  struct cell {
    char32_t code;
    float length;
  };
  std::vector<cell> cells;
};

// The objects every layer of a document shares, made with its first
// layer. Their numbers stay valid in the document reopened from what was
// written of it.
struct text_layer_objects {
  int font = 0;
  int saved_state = 0;  // a stream of "q", put before the page's own
};

// Reserves the text layer of page `page_index`: an empty content stream
// drawn after the page's own, whose graphics state it restores first, and
// the font in the page's resources. Returns the stream's object number,
// which write_text_layer fills.
int reserve_text_layer(pdf_document* doc, int page_index, text_layer_objects& shared);

// Writes `lines` into the reserved stream `stream`.
void write_text_layer(pdf_document* doc, int stream, const std::vector<text_layer_line>& lines);

}  // namespace quirefold
