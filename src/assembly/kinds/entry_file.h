#pragma once

// Reading an entry and recognising its kind from its content.

#include "assembly/pdf/mapped_files.h"
#include "assembly/pdf/mupdf_layer.h"

namespace quirefold {

// The whole file in a MuPDF buffer. With `keep`, the file is mapped where
// the platform allows, which spares a copy and fresh memory; the mapping
// joins `keep`. Without, it is read. Throws when the entry is a folder, is
// gone, is no regular file (a pipe could block the window for good) or
// cannot be read.
buffer_owner read_regular_file(const QString& entry, mapped_files* keep = nullptr);

// `file` in a buffer of its own, where it was mapped: what MuPDF may grow
// or change in place.
buffer_owner owned_copy(buffer_owner file);

// MuPDF's image format (FZ_IMAGE_*) of the bytes, FZ_IMAGE_UNKNOWN for
// anything that is not an image it recognises.
int image_format(fz_buffer* file);

// Whether the bytes carry a PDF header where readers look for one.
bool looks_like_pdf(fz_buffer* file);

// Whether the bytes are an image of one page (a TIFF may hold several).
bool is_single_image(fz_buffer* file, int format);

// How many images the bytes of MuPDF's image `format` hold: several for a
// TIFF, PNM, JBIG2 or BMP file of more than one, else 1.
int image_count(fz_buffer* file, int format);

// Image `index` of those, decoded as MuPDF's image document shows it.
image_owner load_image(fz_buffer* file, int format, int index);

}  // namespace quirefold
