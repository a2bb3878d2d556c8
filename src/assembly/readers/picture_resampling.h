#pragma once

// Pictures made smaller for a resolution limit: how many pixels they keep
// and the pixels themselves, each the average of the source area it
// covers, taken in linear light so that fine detail neither aliases nor
// darkens. Made without MuPDF, so that any thread can make it.

#include <span>
#include <vector>

namespace quirefold {

struct pixel_size {
  int width = 0;
  int height = 0;

  bool operator==(const pixel_size&) const = default;
};

// The pixels a picture of `source` pixels keeps when drawn `drawn_width`
// by `drawn_height` inches at most `max_dpi` dots per inch: each side cut
// to the whole pixels that fit (so never above `max_dpi`, and within a
// pixel of it), never enlarged, at least one pixel.
pixel_size reduced_size(pixel_size source, double drawn_width, double drawn_height, double max_dpi);

// Samples of 8 bits, `channels` a pixel, rows unpadded, averaged down to
// `to` (no larger than `from` either way). Colour (`linear`) is averaged in
// linear light through the sRGB curve, coverage such as alpha as it is.
std::vector<unsigned char> area_average(std::span<const unsigned char> samples, pixel_size from,
                                        int channels, pixel_size to, bool linear);

// Samples as area_average takes them, turned `degrees` clockwise about the
// picture's centre, as it is seen with its rows from the top, keeping its
// size: each the bilinear blend of the four it falls between (in linear
// light with `linear`), `fill` where it falls outside the picture.
std::vector<unsigned char> rotated_samples(std::span<const unsigned char> samples, pixel_size size,
                                           int channels, double degrees, bool linear,
                                           unsigned char fill);

}  // namespace quirefold
