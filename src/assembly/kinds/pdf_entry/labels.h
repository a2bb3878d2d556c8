#pragma once

// What a PDF entry says of its pages and carries beside them: the labels
// its pages go by, and the files attached to it.

#include "assembly/kinds/pdf_entry/entry_copy.h"
#include "assembly/pdf/document_info.h"

#include <vector>

namespace quirefold {

// The source's page labels (its /PageLabels number tree), by the index of
// each page found; none where it has none. A damaged tree gives what can
// be read of it.
std::vector<page_label_range> source_page_labels(const entry_copy& copy);

// The files attached to the source (its /EmbeddedFiles name tree) join
// those of the output, a name already taken made unique ("notes.txt
// (2)"), their bytes unchanged; `copy.attachment_names` says which name
// each has. Done before the links that lead into them are copied.
void join_attachments(entry_copy& copy);

}  // namespace quirefold
