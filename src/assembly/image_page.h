#pragma once

// The page of one image: upright, sized by its resolution as MuPDF's image
// documents show it, within the page sizes readers accept.

#include "assembly/mupdf_layer.h"

namespace quirefold {

// Writes the image's page through a document writer.
void write_image_page(fz_document_writer* writer, fz_image* image);

// Adds the image's page after the last page of `doc` directly, as the PDF
// writer would make it, so that its data is not copied through a PDF of
// its own.
void add_image_page(pdf_document* doc, fz_image* image);

}  // namespace quirefold
