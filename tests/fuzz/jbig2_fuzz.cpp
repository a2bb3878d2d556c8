// libFuzzer target for the JBIG2 coder: any bitmap, coded and decoded by
// jbig2dec, comes back pixel for pixel.
//
// The first five bytes give the picture's form: its width (two bytes), its
// height (two) and the bytes past each row (one); the rest are its rows,
// white once the input runs out, so that short inputs make pictures whose
// rows repeat.

#include "assembly/encoding/jbig2_generic.h"
#include "jbig2_decoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Pictures up to a million pixels: a few milliseconds each under the
// sanitizers.
constexpr int max_pixels = 1 << 20;

[[noreturn]] void violated(const char* what, int width, int height, std::size_t stride) {
  std::fprintf(stderr, "round trip broken: %s (%d x %d pixels, %zu bytes a row)\n", what, width,
               height, stride);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) {
    return 0;
  }
  const int width = 1 + (data[0] | data[1] << 8) % 4096;
  const int height = 1 + (data[2] | data[3] << 8) % std::max(1, max_pixels / width);
  const std::size_t stride = (std::size_t(width) + 7) / 8 + data[4] % 4;
  std::vector<unsigned char> rows(stride * std::size_t(height));
  std::copy_n(data + 5, std::min(size - 5, rows.size()), rows.begin());

  const std::vector<unsigned char> stream =
      quirefold::encode_jbig2_generic(rows, width, height, stride);
  const quirefold::testing::jbig2_page page = quirefold::testing::decode_jbig2(stream);
  if (!page.complaints.empty()) {
    std::fprintf(stderr, "%s", page.complaints.c_str());
    violated("jbig2dec complained", width, height, stride);
  }
  if (page.width != width || page.height != height) {
    violated("another size came back", width, height, stride);
  }
  if (page.rows != quirefold::testing::packed_rows(rows, width, height, stride)) {
    violated("other pixels came back", width, height, stride);
  }
  return 0;
}
