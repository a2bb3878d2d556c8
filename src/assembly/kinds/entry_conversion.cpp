#include "assembly/kinds/entry_conversion.h"

#include "assembly/kinds/bilevel_image.h"
#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/picture_decoding.h"
#include "assembly/pdf/pdf_objects.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

namespace quirefold {

// Each defined in a file of its own, named after it.
extern const entry_kind pnm_kind;
extern const entry_kind jpeg_kind;
extern const entry_kind png_kind;
extern const entry_kind jpx_kind;
extern const entry_kind tiff_kind;
extern const entry_kind bmp_kind;
extern const entry_kind webp_kind;
extern const entry_kind heif_kind;
extern const entry_kind avif_kind;
extern const entry_kind jxl_kind;
extern const entry_kind picture_kind;
extern const entry_kind pdf_kind;
extern const entry_kind document_kind;

namespace {

// The kinds of entry, tried in this order: the first that recognises an
// entry adds its pages. What MuPDF recognises as a picture goes before
// the PDF header, which a picture may carry too; the documents MuPDF
// tells by name come last and take the rest.
const entry_kind* const kinds[] = {
    &pnm_kind,  &jpeg_kind, &png_kind, &jpx_kind,     &tiff_kind, &bmp_kind,      &webp_kind,
    &avif_kind, &heif_kind, &jxl_kind, &picture_kind, &pdf_kind,  &document_kind,
};

entry_result add_entry(pdf_document* doc, const QString& entry, mapped_files* keep,
                       pixel_checks* checks, picture_decoding* pictures, const page_layout& layout,
                       bool store_bitmaps) {
  entry_data data{QFileInfo(entry).fileName(), read_regular_file(entry, keep)};
  data.format = image_format(data.file.get());
  if (keep != nullptr && !keep->empty() && keep->back().data == data.file->data) {
    data.mapping = &keep->back();
  }
  const size_t size = data.file->len;
  entry_pages pages{doc, checks};
  pages.layout = layout;
  if (pictures != nullptr) {
    pages.pictures = pictures;
    pages.storage = pictures->storage();
  }
  const int first = pdf::claimed_pages(doc);
  add_entry_pages(data, pages);
  if (store_bitmaps && !pages.document) {
    store_bilevel_pictures(doc, first, pdf::claimed_pages(doc), entry);
  }
  return {size + pages.made_bytes, pages.outline_item, pages.document, std::move(pages.labels)};
}

}  // namespace

fz_buffer* entry_data::owned_file() {
  if (!owned) {
    file = owned_copy(std::move(file));
    owned = true;
    mapping = nullptr;
  }
  return file.get();
}

const entry_kind& add_entry_pages(entry_data& entry, entry_pages& pages) {
  for (const entry_kind* kind : kinds) {
    if (kind->recognises(entry) && kind->add_pages(entry, pages)) {
      return *kind;
    }
  }
  // The document kind recognises every entry and adds its pages or throws.
  fail(QCoreApplication::translate("entry", "no kind of entry takes it"));
}

void fail_entry(const QString& entry, const QString& reason) {
  fail(QCoreApplication::translate("entry", "entry \"%1\": %2").arg(entry, reason));
}

entry_result append_entry(pdf_document* doc, const QString& entry, mapped_files* keep,
                          pixel_checks* checks, picture_decoding* pictures,
                          const page_layout& layout, bool store_bitmaps) {
  try {
    if (checks != nullptr) {
      checks->start_entry(entry);
    }
    return add_entry(doc, entry, keep, checks, pictures, layout, store_bitmaps);
  } catch (const std::exception& failure) {
    fail_entry(entry, QString::fromStdString(failure.what()));
  }
}

}  // namespace quirefold
