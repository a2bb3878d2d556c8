#pragma once

// Black-and-white pictures stored the smallest way without loss: as a
// JBIG2 generic region, as CCITT G4 or as Flate data, whichever takes the
// fewest bytes. Made without MuPDF: its G4 coder is run by the caller.

#include <cstddef>
#include <span>
#include <vector>

namespace quirefold {

// Rows of pixels, most significant bit first, 1 for black as JBIG2 has
// it; each row starts on a byte.
struct bilevel_bitmap {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rows;

  std::size_t stride() const { return (static_cast<std::size_t>(width) + 7) / 8; }
};

enum class bilevel_filter {
  jbig2,  // JBIG2Decode, no globals
  g4,     // CCITTFaxDecode with K -1, BlackIs1 false
  flate,  // FlateDecode of the rows as DeviceGray has them, 1 for white
};

// A stream that decodes to the bitmap in DeviceGray without a /Decode
// array, which a soft mask could not take.
struct bilevel_stream {
  bilevel_filter filter = bilevel_filter::flate;
  std::vector<unsigned char> data;
};

// The bitmap's rows with every bit turned: 1 for white, as DeviceGray,
// CCITT G4 with BlackIs1 false and MuPDF's G4 coder take them.
std::vector<unsigned char> white_rows(const bilevel_bitmap& bitmap);

// libdeflate's level for Flate data of a bitmap coded fast. A bitmap's
// Flate data is plain zlib data: one bit a pixel gains nothing from PNG's
// predictors, which work on whole bytes.
inline constexpr int fast_flate = 1;

// The smallest of `g4` (the bitmap's `white` rows coded as G4 by the
// caller; empty where there is none) and the bitmap as JBIG2 (where this
// build codes it) and as Flate.
bilevel_stream smallest_bilevel(const bilevel_bitmap& bitmap, std::span<const unsigned char> white,
                                std::vector<unsigned char> g4);

}  // namespace quirefold
