#pragma once

// Reading an entry and recognising its kind from its content.

#include "assembly/mupdf_layer.h"

namespace quirefold {

// The whole file, read straight into a MuPDF buffer. Throws when the entry
// is a folder, is gone, is no regular file (a pipe could block the window
// for good) or cannot be read.
buffer_owner read_regular_file(const QString& entry);

// MuPDF's image format (FZ_IMAGE_*) of the bytes, FZ_IMAGE_UNKNOWN for
// anything that is not an image it recognises.
int image_format(fz_buffer* file);

// Whether the bytes carry a PDF header where readers look for one.
bool looks_like_pdf(fz_buffer* file);

// Whether the bytes are an image of one page (a TIFF may hold several).
bool is_single_image(fz_buffer* file, int format);

}  // namespace quirefold
