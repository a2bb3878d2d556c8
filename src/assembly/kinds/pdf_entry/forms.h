#pragma once

// The form fields of PDF entries, joined into the output's one form.

#include "assembly/kinds/pdf_entry/entry_copy.h"
#include "assembly/pdf/mupdf_layer.h"

#include <vector>

namespace quirefold {

// Takes off every field of `source`'s form what the output leaves out
// (scripts, the page it names, and its optional content unless
// `keep_layers`): to be done before any field is copied.
void strip_form_fields(pdf_document* source, bool keep_layers);

// Copies the top-level fields of `source`'s form, and those above the
// widgets of `pages` that it does not list, through `map` into the form
// of `doc`, renaming those whose name a field of `doc` already has, so
// that filling one does not fill the other; joins what the form gives all
// its fields (default appearance and resources, whether readers must make
// the appearances).
void join_form_fields(pdf_document* doc, pdf_document* source, pdf_graft_map* map,
                      const std::vector<found_page>& pages);

}  // namespace quirefold
