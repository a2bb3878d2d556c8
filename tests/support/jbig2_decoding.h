#pragma once

// JBIG2 streams decoded by jbig2dec, the decoder MuPDF reads with (poppler
// has one of its own): what the tests and the round-trip fuzzer hold the
// coder to.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace quirefold::testing {

struct jbig2_page {
  int width = 0;
  int height = 0;
  // Rows of (width + 7) / 8 bytes, 1 for black, the bits past the width
  // cleared; empty where no page came out.
  std::vector<unsigned char> rows;
  // What jbig2dec warned of or refused.
  std::string complaints;
};

// `stream` in the embedded organisation (no file header), as a PDF's
// JBIG2Decode filter reads it.
jbig2_page decode_jbig2(std::span<const unsigned char> stream);

// `rows` of `width` pixels, `stride` bytes apart, as decode_jbig2 gives
// them: the padding left out and the bits past the width cleared.
std::vector<unsigned char> packed_rows(std::span<const unsigned char> rows, int width, int height,
                                       std::size_t stride);

}  // namespace quirefold::testing
