#pragma once

// The pixels of an image object of a PDF as a bitmap, where every one of
// them is black or white: read from its own stream through any filter
// MuPDF decodes (the lossy ones aside), its colour space (grey, RGB, or a
// palette of either) and its /Decode.

#include "assembly/encoding/bilevel_storage.h"
#include "assembly/pdf/mupdf_layer.h"

#include <optional>

namespace quirefold {

struct image_bitmap {
  bilevel_bitmap bitmap;
  bool one_bit = false;  // stored so already: grey samples of one bit
};

// None where a pixel is neither black nor white (read no further than its
// row), where the image is lossily coded, a stencil mask or in another
// colour space, or where its data end early (which the checks of its kind
// report).
std::optional<image_bitmap> read_image_bitmap(pdf_obj* image);

// Decoded samples of 8 bits: `colours` of each pixel's `step` (the rest
// its alpha, where `alpha`), rows `stride` bytes apart.
struct decoded_samples {
  const unsigned char* data;
  int width;
  int height;
  size_t stride;
  int step;
  int colours;
  bool alpha;
};

// The samples as a bitmap where every pixel is black or white (and
// opaque); none where one is not.
std::optional<bilevel_bitmap> samples_bitmap(const decoded_samples& samples);

enum class shade { black, white, other };

// What `count` samples of 8 bits, one colour, show.
shade shade_of(const unsigned char* colour, int count);

}  // namespace quirefold
