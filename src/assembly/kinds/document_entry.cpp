/*
 * Adds the pages of an entry that MuPDF opens as a document, or of a file holding several
 * pictures. A PDF's pages are copied where append_pdf_pages can do so; all other documents are
 * drawn again through append_document. Both ways in turn MuPDF's errors into one message about a
 * damaged file.
 */
#include "assembly/kinds/document_entry.h"

#include "assembly/kinds/document_pages.h"
#include "assembly/kinds/entry_file.h"
#include "assembly/kinds/image_page.h"
#include "assembly/kinds/pdf_entry/pdf_entry.h"

#include <QCoreApplication>

namespace quirefold {

namespace {

// MuPDF took the entry for a kind it reads and then could not parse it;
// its own words say where.
[[noreturn]] void fail_damaged(const mupdf_error& failure) {
  // Running out of memory says nothing about the file, so it passes on unchanged.
  if (failure.code() == FZ_ERROR_MEMORY) {
    throw failure;
  }
  fail(QCoreApplication::translate("document",
                                   "the file is damaged or incomplete, or not the kind its name "
                                   "says, and cannot be read (MuPDF: %1)")
           .arg(QString::fromStdString(failure.what())));
}

}  // namespace

void add_document(entry_data& entry, entry_pages& pages, const QByteArray& magic) {
  fz_buffer* const file = entry.owned_file();
  try {
    const document_owner document = open_document(file, magic);
    pdf_document* const pdf = mupdf_call(
        [&](fz_context* ctx) { return pdf_document_from_fz_document(ctx, document.get()); });
    if (pdf != nullptr) {
      // An empty result falls through to the drawing below. Only copied pages bring an outline
      // item and labels.
      if (auto copied = append_pdf_pages(pages.doc, pdf, entry.name)) {
        pages.outline_item = copied->outline_item;
        pages.labels = std::move(copied->labels);
        return;
      }
    }
    append_document(pages.doc, document.get(), file->len);
  } catch (const mupdf_error& failure) {
    fail_damaged(failure);
  }
}

void add_images(entry_data& entry, entry_pages& pages) {
  fz_buffer* const file = entry.owned_file();
  try {
    const int count = image_count(file, entry.format);
    for (int index = 0; index < count; ++index) {
      const image_owner image = load_image(file, entry.format, index);
      // Each picture is given an equal share of the file's size: 10 pictures in 5000 bytes count
      // 500 each. With no pictures the loop never runs, so nothing is divided by zero.
      pages.made_bytes +=
          add_image(pages.doc, image.get(), file->len / static_cast<size_t>(count), pages.layout);
    }
  } catch (const mupdf_error& failure) {
    fail_damaged(failure);
  }
}

}  // namespace quirefold
