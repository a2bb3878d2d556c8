#pragma once

// Pages made as MuPDF's PDF writer makes them: every page of a document,
// or an image that MuPDF must decode, as a complete PDF in memory whose
// pages are then copied into the output document.

#include "assembly/pdf/mupdf_layer.h"
#include "assembly/pdf/page_layout.h"

#include <QByteArray>

namespace quirefold {

// Opens `file` as a document of the kind `magic` (a MIME type or a file
// name) names. Throws when MuPDF reads no such kind or it needs a password.
document_owner open_document(fz_buffer* file, const QByteArray& magic);

// Adds every page of `document` after the last page of `doc`.
void append_document(pdf_document* doc, fz_document* document, size_t size_hint);

// Adds the page of an image that MuPDF decodes after the last page of `doc`,
// placed as `layout` says; returns what add_image_page does.
size_t append_decoded_image(pdf_document* doc, fz_image* image, size_t size_hint,
                            const page_layout& layout);

}  // namespace quirefold
