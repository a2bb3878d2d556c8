// PDF files, told by the header readers look for in the first kilobyte.

#include "assembly/kinds/document_entry.h"
#include "assembly/kinds/entry_file.h"
#include "assembly/kinds/entry_kind.h"

namespace quirefold {

namespace {

bool recognises(const entry_data& entry) { return looks_like_pdf(entry.file.get()); }

bool add_pages(entry_data& entry, entry_pages& pages) {
  pages.document = true;
  add_document(entry, pages, QByteArrayLiteral("application/pdf"));
  return true;
}

}  // namespace

extern const entry_kind pdf_kind{"PDF document", recognises, add_pages};

}  // namespace quirefold
