#pragma once

// The outline of a PDF entry, carried under one item of the output's
// outline that names the entry.

#include "assembly/kinds/pdf_entry/entry_copy.h"

#include <QString>

namespace quirefold {

// Writes an outline item of the output titled `title` that holds the
// source's outline and leads to its first page, and returns its object
// number; 0 where the source has no outline. The item is not yet placed in
// the output's outline (see bookmarks.h).
int copy_outline(entry_copy& copy, const QString& title);

}  // namespace quirefold
