#pragma once

// JPEG data as PDF readers show it, whether it comes as an image file or
// inside a document: carried unchanged where readers decode its coding,
// with the Decode array that Adobe's inverted CMYK and YCCK need;
// otherwise decoded and stored without loss, or refused.

#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <span>

namespace quirefold {

struct jpeg_plan {
  // Adobe's inverted CMYK or YCCK: carried, it needs the Decode array that
  // inverts it back.
  bool inverted = false;
  // Readers do not decode its coding (arithmetic, lossless, 12-bit,
  // hierarchical): its pixels are decoded and stored without loss.
  bool decode = false;
  QString coding;  // in words, for a failure
};

// What becomes of JPEG `data`. Throws a failure where its markers end
// before its frame header.
jpeg_plan plan_jpeg(std::span<const unsigned char> data);

// The failure for data that must be decoded and that MuPDF cannot decode.
[[noreturn]] void fail_undecodable(const jpeg_plan& plan, const mupdf_error& failure);

// Makes every JPEG image in `pdf` one that PDF readers show as its file
// does (plan_jpeg). Where the images came from image files
// (`from_image_files`: a comic book archive, XPS, EPUB ..., not a PDF,
// which says itself how its data reads), inverted data gets the Decode
// array; a PDF's JPEG data that ends before its frame header is left as
// it is. Throws for an image of no width or height too.
void mend_jpeg_images(pdf_document* pdf, bool from_image_files);

}  // namespace quirefold
