#include "assembly/encoding/bilevel_storage.h"

#include "assembly/encoding/jbig2_generic.h"
#include "assembly/encoding/picture_storage.h"

namespace quirefold {

namespace {

// Flate coded fast comes within this of Flate coded small: beyond it the
// smaller coding is not tried (G4 is some 0.6 of Flate on a page of text).
constexpr double flate_margin = 1.25;
constexpr int small_flate = 9;

}  // namespace

std::vector<unsigned char> white_rows(const bilevel_bitmap& bitmap) {
  std::vector<unsigned char> white(bitmap.rows.size());
  for (size_t i = 0; i < white.size(); ++i) {
    white[i] = static_cast<unsigned char>(~bitmap.rows[i]);
  }
  return white;
}

bilevel_stream smallest_bilevel(const bilevel_bitmap& bitmap, std::span<const unsigned char> white,
                                std::vector<unsigned char> g4) {
  bilevel_stream best{bilevel_filter::g4, std::move(g4)};
  std::vector<unsigned char> jbig2 =
      encode_jbig2_generic(bitmap.rows, bitmap.width, bitmap.height, bitmap.stride());
  if (!jbig2.empty() && (best.data.empty() || jbig2.size() < best.data.size())) {
    best = {bilevel_filter::jbig2, std::move(jbig2)};
  }
  // Coded fast first, and small only where that could win.
  std::vector<unsigned char> flate = zlib_data(white, fast_flate);
  if (!best.data.empty() && static_cast<double>(flate.size()) < flate_margin * best.data.size()) {
    flate = zlib_data(white, small_flate);
  }
  if (best.data.empty() || flate.size() < best.data.size()) {
    best = {bilevel_filter::flate, std::move(flate)};
  }
  return best;
}

}  // namespace quirefold
