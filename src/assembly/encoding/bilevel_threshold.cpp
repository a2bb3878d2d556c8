#include "assembly/encoding/bilevel_threshold.h"

#include "assembly/base/failure.h"

#include <leptonica/allheaders.h>
#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace quirefold {

namespace {

struct pix_drop {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using pix_owner = std::unique_ptr<PIX, pix_drop>;

constexpr int assumed_dpi = 300;
// Window half-widths in pixels: some 2 mm at the picture's resolution.
constexpr int dpi_per_window_pixel = 12;
constexpr int least_window = 2;

}  // namespace

bilevel_bitmap threshold_picture(std::span<const unsigned char> grey, int width, int height,
                                 int dpi, float k) {
  bilevel_bitmap bitmap{width, height, {}};
  bitmap.rows.assign(bitmap.stride() * static_cast<size_t>(height), 0);
  const pix_owner source(pixCreate(width, height, 8));
  if (!source) {
    fail(QCoreApplication::translate("image", "cannot make it black and white"));
  }
  l_uint32* const data = pixGetData(source.get());
  const int words = pixGetWpl(source.get());
  for (int y = 0; y < height; ++y) {
    l_uint32* const line = data + static_cast<ptrdiff_t>(y) * words;
    const unsigned char* const from = grey.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      SET_DATA_BYTE(line, x, from[x]);
    }
  }
  // Leptonica's Sauvola needs a picture wider and taller than its window.
  const int window = std::min((dpi > 0 ? dpi : assumed_dpi) / dpi_per_window_pixel,
                              (std::min(width, height) - 3) / 2);
  PIX* made = nullptr;
  if (window >= least_window) {
    pixSauvolaBinarizeTiled(source.get(), window, k, 1, 1, nullptr, &made);
  } else {
    made = pixThresholdToBinary(source.get(), 128);
  }
  const pix_owner binary(made);
  if (!binary) {
    fail(QCoreApplication::translate("image", "cannot make it black and white"));
  }
  // A 1-bit Pix holds words of 32 pixels, the first the most significant,
  // 1 for black: the bitmap's bytes, in the order of the word's bits.
  const l_uint32* const bits = pixGetData(binary.get());
  const int bit_words = pixGetWpl(binary.get());
  const size_t stride = bitmap.stride();
  for (int y = 0; y < height; ++y) {
    const l_uint32* const line = bits + static_cast<ptrdiff_t>(y) * bit_words;
    unsigned char* const to = &bitmap.rows[static_cast<size_t>(y) * stride];
    for (size_t b = 0; b < stride; ++b) {
      to[b] = static_cast<unsigned char>(line[b / 4] >> (24 - 8 * (b % 4)));
    }
    // Bits past the width stay white.
    if (width % 8 != 0) {
      to[stride - 1] &= static_cast<unsigned char>(0xff << (8 - width % 8));
    }
  }
  return bitmap;
}

}  // namespace quirefold
