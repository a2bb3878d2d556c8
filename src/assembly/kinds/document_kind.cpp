// What no other kind recognises: the documents MuPDF tells by their
// name's extension alone (XPS, EPUB, CBZ, SVG, HTML, FictionBook ...).
// Anything it does not read is refused in MuPDF's words.

#include "assembly/kinds/document_entry.h"
#include "assembly/kinds/entry_kind.h"

namespace quirefold {

namespace {

bool recognises(const entry_data&) { return true; }

bool add_pages(entry_data& entry, entry_pages& pages) {
  pages.document = true;
  add_document(entry, pages, entry.name.toUtf8());
  return true;
}

}  // namespace

extern const entry_kind document_kind{"document", recognises, add_pages};

}  // namespace quirefold
