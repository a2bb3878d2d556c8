#pragma once

// Turning an image file into a MuPDF image, its compressed data kept
// wherever a PDF can carry it unchanged.

#include "assembly/pdf/mupdf_layer.h"

#include <vector>

namespace quirefold {

class pixel_checks;

// The image in `file`, of MuPDF's image format `format`. A JPEG's `file`
// is cut after its end marker. With `checks`, the pixel data check of a
// carried PNG may run there, later.
image_owner load_image(fz_buffer* file, int format, pixel_checks* checks = nullptr);

// The images of a PNM file, one a page; empty for any other file and for
// a float map, which MuPDF reads.
std::vector<image_owner> load_pnm(fz_buffer* file);

// Whether MuPDF puts the image into a PDF with its compressed data as it
// is: then it needs no round trip through a PDF of its own.
bool keeps_its_data(fz_image* image);

}  // namespace quirefold
