#pragma once

#include "assembly/mupdf_layer.h"

namespace quirefold {

// Writes `doc` with MuPDF's default settings to a temporary file beside
// `path` and puts it in place of `path` only once it is complete: on any
// failure an earlier file at `path` stays as it was and no temporary file
// remains.
void save_pdf_replacing(pdf_document* doc, const QString& path);

}  // namespace quirefold
