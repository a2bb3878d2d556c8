#pragma once

// What a decoded picture becomes in a PDF: its pixels exact where it was
// coded without loss (Flate, with PNG predictors), else a JPEG that shows
// it unchanged to the eye, no larger than a JPEG of quality 95 with whole
// chroma of the same pixels (jpeg_encoding.h); alpha as a soft mask
// apart. Made without MuPDF, so that any thread can make it.

#include "assembly/readers/decoded_picture.h"

namespace quirefold {

enum class picture_storage {
  compact,   // lossily coded pictures as JPEG, the rest exact
  lossless,  // every picture exact
};

struct stored_picture {
  int width = 0;
  int height = 0;
  int colours = 3;    // 1 or 3
  int bits = 8;       // of the colour samples: 8, or 16 where kept exact
  bool jpeg = false;  // `colour` is a JPEG (DCTDecode), else Flate data
  std::vector<unsigned char> colour;
  // Flate data of the soft mask, `alpha_bits` a sample, rows filtered as
  // the colour's are; empty when the picture is opaque.
  std::vector<unsigned char> alpha;
  int alpha_bits = 8;
  std::vector<unsigned char> icc;
  coded_colour coded;
  int orientation = 0;
  int xres = 0;  // as decoded_picture's
  int yres = 0;
  // A JPEG to bind as JPEG files are (a recompressed JPEG XL's own).
  std::vector<unsigned char> jpeg_file;
};

// Stores `picture`, which it may take apart.
stored_picture store_picture(decoded_picture& picture, picture_storage storage);

// `bytes` as zlib data (FlateDecode), coded at libdeflate's `level`.
std::vector<unsigned char> zlib_data(std::span<const unsigned char> bytes, int level);

// Flate data of rows of `row_bytes` bytes, each row filtered as PNG
// predictor 15 says (the Paeth filter, `step` bytes a pixel).
std::vector<unsigned char> deflate_rows(std::span<const unsigned char> samples, size_t row_bytes,
                                        size_t step);

// `file` decoded by the decoder of its kind (picture_decoders.h) and
// stored; throws naming what was wrong with it.
stored_picture prepare_picture(std::span<const unsigned char> file, picture_storage storage);

}  // namespace quirefold
