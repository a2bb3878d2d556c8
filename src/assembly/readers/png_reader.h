#pragma once

// 16-bit PNGs that a PDF cannot carry as they are (alpha, a transparent
// colour, interlacing), decoded at their own depth: MuPDF decodes every PNG
// to 8 bits a sample.

#include <span>
#include <vector>

namespace quirefold {

// Samples of 16 bits, big-endian, rows unpadded, as a PDF image stores them.
struct png16_image {
  int width = 0;
  int height = 0;
  int colours = 0;  // 1 (grey) or 3 (RGB)
  std::vector<unsigned char> colour;
  // One sample a pixel, not premultiplied; empty when the image is opaque.
  // A transparent colour (tRNS) becomes 0 here, every other pixel 65535.
  std::vector<unsigned char> alpha;
};

// Whether the IHDR of `file`, a PNG whose structure is already checked,
// says 16 bits a sample.
bool is_sixteen_bit_png(std::span<const unsigned char> file);

// Decodes a 16-bit PNG. Throws when libpng finds it damaged.
png16_image decode_png16(std::span<const unsigned char> file);

}  // namespace quirefold
