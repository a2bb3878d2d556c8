#pragma once

#include "assembly/pdf/mupdf_layer.h"

namespace quirefold {

// Makes every JPEG image in `pdf` one that PDF readers show as its file
// does. Where the images came from image files (`from_image_files`: a
// comic book archive, XPS, EPUB ..., not a PDF, which says itself how its
// data reads), Adobe's inverted CMYK and YCCK data gets the Decode array
// that inverts it back. JPEG data that readers do not decode (arithmetic,
// lossless, 12-bit, hierarchical) is decoded and stored without loss;
// throws when MuPDF cannot decode it either, and for an image of no width
// or height.
void mend_jpeg_images(pdf_document* pdf, bool from_image_files);

}  // namespace quirefold
