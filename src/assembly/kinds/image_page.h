#pragma once

// The page of one image: upright, sized by its resolution as MuPDF's image
// documents show it (default_picture_dpi where it states none), within
// the page sizes readers accept; or as a page layout asks (page_layout.h).

#include "assembly/pdf/mupdf_layer.h"
#include "assembly/pdf/page_layout.h"

namespace quirefold {

// Throws, saying so, for an image wider or taller than MuPDF draws: known
// from its header, before anything is decoded.
void check_drawable_size(fz_image* image);

// The image's pixels across and down, as stored, and its dots per inch:
// those it states, else MuPDF's default for pictures (default_picture_dpi)
// whatever its kind, where fz_image_resolution would give 72.
picture_shape stored_shape(fz_image* image);

// Adds the image's page after the last page of `doc`, as MuPDF's PDF
// writer would make it, placed and reduced as `layout` says. Returns the
// bytes a reduced picture was stored as (0: the image as it is), for the
// run's memory budget.
size_t add_image_page(pdf_document* doc, fz_image* image, const page_layout& layout);

// Adds the page of an image entry of `size` bytes: drawn into `doc`
// directly where MuPDF puts its compressed data into a PDF as it is (JPEG,
// Flate) or where it is black and white (as one bit a pixel, see
// bilevel_image.h), else made by MuPDF's PDF writer from its decoded
// pixels; placed as `layout` says either way. Returns what add_image_page does.
size_t add_image(pdf_document* doc, fz_image* image, size_t size, const page_layout& layout);

}  // namespace quirefold
