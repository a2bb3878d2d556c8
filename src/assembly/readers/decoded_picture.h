#pragma once

// A picture as the decoder made for its kind gives it (WebP, HEIF, JPEG
// XL): the kinds MuPDF does not read and PDF has no filter for, so that
// their pixels are what goes into the output.

#include "assembly/readers/picture_memory.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quirefold {

// Colour stated by code points (ITU-T H.273) rather than by a profile, as
// phones do for Display P3.
struct coded_colour {
  int primaries = 2;  // 2: unspecified
  int transfer = 2;
};

struct decoded_picture {
  int width = 0;
  int height = 0;
  int colours = 3;  // 1 (grey) or 3 (RGB)
  int depth = 8;    // significant bits a sample as coded: 8, 10, 12, 16
  // Samples interleaved, rows unpadded: one byte each at a depth of 8,
  // else two, big-endian, scaled to the full 16-bit range.
  std::vector<unsigned char> colour;
  // One sample a pixel at the same size as a colour sample, not
  // premultiplied; empty when the picture is opaque.
  std::vector<unsigned char> alpha;
  // Coded without loss: its pixels are the picture itself.
  bool lossless = false;
  std::vector<unsigned char> icc;  // its colour profile, empty if none
  coded_colour coded;              // where `icc` is empty
  int orientation = 0;             // EXIF orientation still to apply; 0 or 1: upright
  // Dots per inch as the file states them (EXIF); 0: none stated.
  int xres = 0;
  int yres = 0;
  // A JPEG XL that is a recompressed JPEG: that JPEG, rebuilt, and nothing
  // else is filled in.
  std::vector<unsigned char> jpeg;

  size_t sample_size() const { return depth > 8 ? 2 : 1; }
};

// Throws when `width` × `height` is more than a picture of any kind may
// have to be decoded (decode_limit.h).
void check_pixel_count(std::uint64_t width, std::uint64_t height);

// The same, and throws when either is not positive; then claims the memory
// its decoding takes (picture_memory.h), which may wait.
void check_picture_size(std::uint64_t width, std::uint64_t height,
                        std::uint64_t bytes_a_pixel = picture_bytes_a_pixel);

}  // namespace quirefold
