#pragma once

// The pages of a PDF entry: found by a walk of its page tree, checked,
// and copied as they are (contents, resources, boxes and turn), not
// redrawn.

#include "assembly/kinds/pdf_entry/entry_copy.h"

#include <vector>

namespace quirefold {

// The pages of `source`'s page tree, in order, each with what it
// inherits; a node listed again (a loop) is passed over. Throws where the
// tree nests too deep, holds what is not a page or has no page.
std::vector<found_page> find_pages(pdf_document* source);

// Throws where a page cannot be drawn as it is: its contents or the
// images and forms its resources name are not streams, or (in a file that
// MuPDF had to repair) a content stream does not read.
void check_pages(pdf_document* source, const std::vector<found_page>& pages);

// Whether readers take the page's size as it is (see page_size.h).
bool fits_as_it_is(const found_page& found);

// Copies every found page after the last page of the output, filling
// `copy.pages` and `copy.index_of`.
void copy_pages(entry_copy& copy);

}  // namespace quirefold
