#pragma once

#include "assembly/pdf/mupdf_layer.h"

#include <QString>

namespace quirefold {

// Gives `doc` the title `title` (the Title of its Info dictionary), which
// readers show in their title bar; a text beyond ASCII is written as
// UTF-16, as PDF text strings are.
void set_document_title(pdf_document* doc, const QString& title);

}  // namespace quirefold
