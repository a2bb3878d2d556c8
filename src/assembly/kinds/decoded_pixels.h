#pragma once

// Images stored as their decoded pixels, deflated without loss: for kinds
// that PDF readers do not decode, or that MuPDF decodes but would carry
// over without their transparency.

#include "assembly/pdf/mupdf_layer.h"
#include "assembly/readers/decode_limit.h"

#include <cstdint>
#include <vector>

namespace quirefold {

// `samples` deflated, as a PDF's FlateDecode reads them.
buffer_owner deflated(const std::vector<unsigned char>& samples);

// Samples (`bits` each, big-endian, rows unpadded) as a Flate image that a
// PDF carries as it is; `alpha`, where not empty, samples of the same depth
// that become its soft mask, stored the same way.
image_owner flate_image(int width, int height, int bits, fz_colorspace* colorspace, int xres,
                        int yres, const std::vector<unsigned char>& colour,
                        const std::vector<unsigned char>& alpha = {});

// An image of compressed `data` as MuPDF carries it into a PDF: JPEG, or
// Flate of `bits` a sample, with PNG predictors where `predicted`; in
// `colorspace` (borrowed), `mask` its soft mask, or null; at `xres` ×
// `yres` dots per inch, 0 where none is stated (image_page.h).
image_owner stored_image(const std::vector<unsigned char>& data, bool jpeg, int width, int height,
                         fz_colorspace* colorspace, int bits, fz_image* mask, int xres = 0,
                         int yres = 0, bool predicted = true);

// Throws when `image` has more than max_decoded_pixels.
void check_decodable_size(fz_image* image);

// Decoded pixels as a PDF stores them: 8-bit colour in DeviceGray, RGB or
// CMYK (`colorspace`, borrowed), not premultiplied, and alpha apart (empty
// when there is none).
struct plain_pixels {
  int width = 0;
  int height = 0;
  fz_colorspace* colorspace = nullptr;
  std::vector<unsigned char> colour;
  std::vector<unsigned char> alpha;
};

// `image` decoded by MuPDF, after check_decodable_size.
plain_pixels decode_plain(fz_image* image);

// `image` decoded by MuPDF and stored as a Flate image, its alpha as a soft
// mask, with the same resolution and orientation.
image_owner decoded_image(fz_image* image);

// The image that Qt's own reader makes of `file`, for files that MuPDF
// refuses although they are valid, or whose colour profile MuPDF ignores
// (`to_srgb`: its colours are converted through the profile, as PDF
// readers without colour management show sRGB); null when Qt cannot read
// it either.
image_owner qt_decoded_image(fz_buffer* file, bool to_srgb = false);

}  // namespace quirefold
