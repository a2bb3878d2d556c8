#include "assembly/document_pages.h"

#include "assembly/image_page.h"
#include "assembly/jpeg_streams.h"
#include "assembly/page_size.h"

#include <QCoreApplication>

namespace quirefold {

namespace {

void add_document_pages(pdf_document* scratch, fz_document* document) {
  const int count = mupdf_call([&](fz_context* ctx) { return fz_count_pages(ctx, document); });
  // A damaged file that MuPDF repairs into nothing would otherwise pass as
  // converted, adding no page.
  if (count == 0) {
    fail(QCoreApplication::translate("document", "it has no page that MuPDF can read"));
  }
  pdf_document* const pdf =
      mupdf_call([&](fz_context* ctx) { return pdf_document_from_fz_document(ctx, document); });
  const page_tree_owner tree = pdf != nullptr ? load_page_tree(pdf) : page_tree_owner();
  for (int number = 0; number < count; ++number) {
    const page_owner page(
        mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, document, number); }));
    if (tree != nullptr) {
      // MuPDF 1.21: with the page tree mapped, its page lookup returns a
      // reference of its own, which loading the page keeps and never gives
      // back, so the page object would outlive its document. Given back
      // here; the page still holds its own.
      pdf_page* const loaded = pdf_page_from_fz_page(mupdf_context(), page.get());
      mupdf_call([&](fz_context* ctx) { pdf_drop_obj(ctx, loaded->obj); });
    }
    const fz_rect bounds =
        mupdf_call([&](fz_context* ctx) { return fz_bound_page(ctx, page.get()); });
    float scale = 1.0f;
    const fz_rect box = fit_page(bounds, scale);
    add_drawn_page(scratch, box, [&](fz_device* device) {
      mupdf_call([&](fz_context* ctx) {
        fz_run_page(ctx, page.get(), device, fz_scale(scale, scale), nullptr);
      });
    });
  }
}

// What MuPDF's PDF writer would write of the pages that `draw` adds to a
// new document, as complete PDF bytes in memory. Not the writer itself:
// it adds each page by walking its whole page tree.
template <typename Draw>
buffer_owner to_pdf_bytes(size_t size_hint, Draw&& draw) {
  const pdf_owner scratch = new_pdf_document();
  draw(scratch.get());
  buffer_owner bytes(
      mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, size_hint + 4096); }));
  const output_owner output(
      mupdf_call([&](fz_context* ctx) { return fz_new_output_with_buffer(ctx, bytes.get()); }));
  // "compress" deflates decoded images and page contents.
  pdf_write_options options{};
  mupdf_call([&](fz_context* ctx) { pdf_parse_write_options(ctx, &options, "compress"); });
  mupdf_call(
      [&](fz_context* ctx) { pdf_write_document(ctx, scratch.get(), output.get(), &options); });
  mupdf_call([&](fz_context* ctx) { fz_close_output(ctx, output.get()); });
  return bytes;
}

void append_pdf_bytes(pdf_document* doc, fz_buffer* pdfbytes, bool from_image_files) {
  const pdf_owner imgpdf = open_pdf_bytes(pdfbytes);
  mend_jpeg_images(imgpdf.get(), from_image_files);
  append_pages(doc, imgpdf.get());
}

}  // namespace

document_owner open_document(fz_buffer* file, const QByteArray& magic) {
  if (!mupdf_call([&](fz_context* ctx) { return fz_recognize_document(ctx, magic.constData()); })) {
    fail(QCoreApplication::translate(
        "document", "it is neither an image nor a document kind that MuPDF reads"));
  }
  const stream_owner stream(mupdf_call([&](fz_context* ctx) { return fz_open_buffer(ctx, file); }));
  document_owner document(mupdf_call([&](fz_context* ctx) {
    return fz_open_document_with_stream(ctx, magic.constData(), stream.get());
  }));
  if (mupdf_call([&](fz_context* ctx) { return fz_needs_password(ctx, document.get()); })) {
    fail(QCoreApplication::translate("document", "it is protected by a password"));
  }
  return document;
}

void append_document(pdf_document* doc, fz_document* document, size_t size_hint) {
  const buffer_owner pdfbytes = to_pdf_bytes(
      size_hint, [&](pdf_document* scratch) { add_document_pages(scratch, document); });
  const bool from_pdf = mupdf_call(
      [&](fz_context* ctx) { return pdf_document_from_fz_document(ctx, document) != nullptr; });
  append_pdf_bytes(doc, pdfbytes.get(), !from_pdf);
}

void append_decoded_image(pdf_document* doc, fz_image* image, size_t size_hint) {
  const buffer_owner pdfbytes =
      to_pdf_bytes(size_hint, [&](pdf_document* scratch) { add_image_page(scratch, image); });
  append_pdf_bytes(doc, pdfbytes.get(), false);
}

}  // namespace quirefold
