#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quirefold {

// The compressed pixels of a PNG that a PDF can carry as they are: a Flate
// stream with the PNG predictor. That is the case for non-interlaced grey
// or RGB images without transparency, at 1 to 16 bits per component.
struct png_pixels {
  int width = 0;
  int height = 0;
  int bits_per_component = 0;
  int colors = 0;  // 1 (grey) or 3 (RGB)
  // The data of the IDAT chunks, inside the file: joined, one zlib stream.
  std::vector<std::span<const unsigned char>> zlib;
  std::size_t zlib_size = 0;
  std::size_t row_bytes = 0;  // without the filter byte that leads each row
};

// Checks the whole file (chunk lengths and checksums, IEND, and that the
// pixel data inflates to exactly the image's rows) and returns its pixels
// when they can go into a PDF unchanged; std::nullopt for a PNG that needs
// decoding (palette, alpha, transparency, interlacing).
// Throws a failure for a damaged file. Without `check_carried_rows`, the
// pixel data of an image that it returns is left to check_png_rows.
std::optional<png_pixels> png_passthrough(std::span<const unsigned char> file,
                                          bool check_carried_rows = true);

// The pixel data check that png_passthrough left out: whether the data
// inflates to exactly the image's rows, each led by a valid filter type.
// Throws a failure. Uses no MuPDF: any thread may run it.
void check_png_rows(const png_pixels& pixels);

// The memory that check_png_rows takes for `pixels` while it runs.
std::uint64_t png_check_bytes(const png_pixels& pixels);

}  // namespace quirefold
