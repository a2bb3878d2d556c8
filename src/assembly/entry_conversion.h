#pragma once

#include "assembly/mupdf_layer.h"

namespace quirefold {

// Adds every page of the file `entry`, an image or a document, after the
// last page of `doc`. The kind is taken from the content where MuPDF
// recognises it, else from the name. A document, or an image that MuPDF
// must decode, is converted into a complete PDF in memory whose pages are
// then copied; an image whose compressed data goes into a PDF unchanged
// gets its page drawn into `doc` directly.
// Throws, naming the entry and the reason, when it is not a regular file or
// cannot be converted faithfully.
void append_entry(pdf_document* doc, const QString& entry);

}  // namespace quirefold
