#pragma once

// The optional content groups (layers) of a PDF entry, joined into the
// output's, its hidden ones hidden there too: without them, every layer
// of its pages shows.

#include "assembly/kinds/pdf_entry/entry_copy.h"

namespace quirefold {

// Whether the source's catalog lists optional content groups.
bool has_layers(pdf_document* source);

// Joins the source's groups, its hidden ones and how a reader lists them
// into the output's catalog, grafted through the pages' map so that what
// the pages name are the groups listed.
void join_layers(entry_copy& copy);

}  // namespace quirefold
