#include "assembly/kinds/entry_conversion.h"

#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/document_pages.h"
#include "assembly/kinds/entry_file.h"
#include "assembly/kinds/image_loading.h"
#include "assembly/kinds/image_page.h"
#include "assembly/kinds/pdf_entry/pdf_entry.h"
#include "assembly/readers/tiff_check.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>
#include <span>

namespace quirefold {

namespace {

size_t add_entry(pdf_document* doc, const QString& entry, mapped_files* keep, pixel_checks* checks,
                 int& outline_item) {
  buffer_owner file = read_regular_file(entry, keep);
  const size_t size = file->len;
  const int format = image_format(file.get());
  // Only data that goes into the output as it is, unchanged, is used
  // from the mapping; everything else gets a buffer MuPDF may change.
  if (format != FZ_IMAGE_JPEG && format != FZ_IMAGE_PNG) {
    file = owned_copy(std::move(file));
  }
  if (format == FZ_IMAGE_TIFF) {
    check_tiff(std::span<const unsigned char>(file->data, file->len));
  }
  if (format == FZ_IMAGE_PNM) {
    const std::vector<image_owner> images = load_pnm(file.get());
    for (const image_owner& image : images) {
      add_image_page(doc, image.get());
    }
    if (!images.empty()) {
      return size;
    }
  }
  if (is_single_image(file.get(), format)) {
    const image_owner image = load_image(file.get(), format, checks);
    if (keeps_its_data(image.get())) {
      add_image_page(doc, image.get());
    } else {
      check_decodable_size(image.get());
      append_decoded_image(doc, image.get(), file->len);
    }
    return size;
  }
  // The name's extension decides for kinds whose content MuPDF does not
  // recognise by itself (XPS, EPUB, CBZ, ...).
  const QByteArray magic = looks_like_pdf(file.get())   ? QByteArrayLiteral("application/pdf")
                           : format != FZ_IMAGE_UNKNOWN ? QByteArrayLiteral("image/tiff")
                                                        : QFileInfo(entry).fileName().toUtf8();
  try {
    const document_owner imgdoc = open_document(file.get(), magic);
    pdf_document* const pdf = mupdf_call(
        [&](fz_context* ctx) { return pdf_document_from_fz_document(ctx, imgdoc.get()); });
    if (pdf != nullptr) {
      if (const auto item = append_pdf_pages(doc, pdf, QFileInfo(entry).fileName())) {
        outline_item = *item;
        return size;
      }
    }
    append_document(doc, imgdoc.get(), file->len);
  } catch (const mupdf_error& failure) {
    // MuPDF took it for a kind it reads and then could not parse it; its
    // own words say where.
    if (failure.code() == FZ_ERROR_MEMORY) {
      throw;
    }
    fail(QCoreApplication::translate("document",
                                     "the file is damaged or incomplete, or not the kind its name "
                                     "says, and cannot be read (MuPDF: %1)")
             .arg(QString::fromStdString(failure.what())));
  }
  return size;
}

}  // namespace

void fail_entry(const QString& entry, const QString& reason) {
  fail(QCoreApplication::translate("entry", "entry \"%1\": %2").arg(entry, reason));
}

size_t append_entry(pdf_document* doc, const QString& entry, mapped_files* keep,
                    pixel_checks* checks, int* outline_item) {
  try {
    if (checks != nullptr) {
      checks->start_entry(entry);
    }
    int item = 0;
    const size_t size = add_entry(doc, entry, keep, checks, item);
    if (outline_item != nullptr) {
      *outline_item = item;
    }
    return size;
  } catch (const std::exception& failure) {
    fail_entry(entry, QString::fromStdString(failure.what()));
  }
}

}  // namespace quirefold
