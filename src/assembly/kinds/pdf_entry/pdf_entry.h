#pragma once

// A PDF entry's pages as its author made them: the page objects with their
// contents, resources, boxes and turn copied (not redrawn), with their
// annotations, links, form fields, outline and layers.

#include "assembly/pdf/document_info.h"
#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <optional>
#include <vector>

namespace quirefold {

// What a PDF entry brought beside its pages.
struct copied_pdf {
  // The object number of an outline item of the output titled after the
  // entry that holds the source's outline and leads to its first page,
  // not yet placed in the output's outline (see bookmarks.h); 0 where the
  // source has no outline.
  int outline_item = 0;
  // The labels of its pages, from its first (none: it has none).
  std::vector<page_label_range> labels;
};

// Adds every page of `source` after the last page of `doc`, and the files
// attached to it beside those of `doc`. Returns what it brought.
// Returns nothing, having added nothing, where a page is of a size that
// readers do not take and must be scaled: such pages are redrawn.
// `source` is changed on the way (actions are taken off its objects, its
// page count made the number of pages found): it must be a document that
// is dropped after this.
std::optional<copied_pdf> append_pdf_pages(pdf_document* doc, pdf_document* source,
                                           const QString& title);

}  // namespace quirefold
