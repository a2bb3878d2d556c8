#include "assembly/mupdf_layer.h"

#include <stdexcept>

namespace quirefold {

namespace {

// MuPDF prints its errors and warnings itself; the tool reports a failure
// once, in its own words with MuPDF's message, so those prints stay off.
void stay_quiet(void*, const char*) {}

}  // namespace

void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

fz_context* mupdf_context() {
  static fz_context* const context = [] {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
      throw std::runtime_error("cannot start MuPDF: out of memory");
    }
    fz_set_error_callback(ctx, stay_quiet, nullptr);
    fz_set_warning_callback(ctx, stay_quiet, nullptr);
    mupdf_call_on(ctx, [](fz_context* c) { fz_register_document_handlers(c); });
    return ctx;
  }();
  return context;
}

pdf_owner new_pdf_document() {
  return pdf_owner(mupdf_call([](fz_context* ctx) { return pdf_create_document(ctx); }));
}

pdf_owner open_pdf_bytes(fz_buffer* bytes) {
  const stream_owner stream(
      mupdf_call([&](fz_context* ctx) { return fz_open_buffer(ctx, bytes); }));
  return pdf_owner(mupdf_call(
      [&](fz_context* ctx) { return pdf_open_document_with_stream(ctx, stream.get()); }));
}

void append_pages(pdf_document* doc, pdf_document* source) {
  const int count = mupdf_call([&](fz_context* ctx) { return pdf_count_pages(ctx, source); });
  // One map per source document: it copies resources shared by several
  // pages once.
  const graft_map_owner map(
      mupdf_call([&](fz_context* ctx) { return pdf_new_graft_map(ctx, doc); }));
  for (int number = 0; number < count; ++number) {
    mupdf_call([&](fz_context* ctx) { pdf_graft_mapped_page(ctx, map.get(), -1, source, number); });
  }
}

}  // namespace quirefold
