#include "assembly/pdf/mupdf_layer.h"

#include "assembly/pdf/pdf_objects.h"
#include "platform/heap_reuse.h"

#include <QCoreApplication>

namespace quirefold {

namespace {

// MuPDF prints its errors and warnings itself; the tool reports a failure
// once, in its own words with MuPDF's message, so those prints stay off.
void stay_quiet(void*, const char*) {}

}  // namespace

context_owner new_quiet_context() {
  context_owner context(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT));
  if (!context) {
    fail(QCoreApplication::translate("mupdf", "cannot start MuPDF: out of memory"));
  }
  fz_set_error_callback(context.get(), stay_quiet, nullptr);
  fz_set_warning_callback(context.get(), stay_quiet, nullptr);
  return context;
}

fz_context* mupdf_context() {
  static fz_context* const context = [] {
    keep_freed_heap_for_reuse();
    fz_context* const ctx = new_quiet_context().release();
    mupdf_call_on(ctx, [](fz_context* c) { fz_register_document_handlers(c); });
    return ctx;
  }();
  return context;
}

pdf_owner new_pdf_document() {
  return pdf_owner(mupdf_call([](fz_context* ctx) { return pdf_create_document(ctx); }));
}

image_owner new_image(fz_buffer* file) {
  return image_owner(
      mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); }));
}

pdf_owner open_pdf_bytes(fz_buffer* bytes) {
  const stream_owner stream(
      mupdf_call([&](fz_context* ctx) { return fz_open_buffer(ctx, bytes); }));
  return pdf_owner(mupdf_call(
      [&](fz_context* ctx) { return pdf_open_document_with_stream(ctx, stream.get()); }));
}

// MuPDF's pdf_insert_page finds the last page by walking the page tree,
// which loads every page object: over a run that is the square of its
// pages, and after a spooled part is reopened each of those loads reads
// the file. Every page the run adds sits right under the root, so the end
// is known without a walk.
void append_page(pdf_document* doc, pdf_obj* page) {
  pdf_obj* const pages = pdf::page_tree(doc);
  pdf_obj* const kids = pdf::get(pages, PDF_NAME(Kids));
  const int count = pdf::get_int(pages, PDF_NAME(Count));
  pdf::put(page, PDF_NAME(Parent), pages);
  pdf::push(kids, page);
  mupdf_call([&](fz_context* ctx) { pdf_dict_put_int(ctx, pages, PDF_NAME(Count), count + 1); });
}

void add_drawn_page(pdf_document* doc, fz_rect box, const std::function<void(fz_device*)>& draw) {
  pdf_obj* resources_out = nullptr;
  fz_buffer* contents_out = nullptr;
  const device_owner device(mupdf_call([&](fz_context* ctx) {
    return pdf_page_write(ctx, doc, box, &resources_out, &contents_out);
  }));
  const obj_owner resources(resources_out);
  const buffer_owner contents(contents_out);
  draw(device.get());
  mupdf_call([&](fz_context* ctx) { fz_close_device(ctx, device.get()); });
  const obj_owner page(mupdf_call([&](fz_context* ctx) {
    return pdf_add_page(ctx, doc, box, 0, resources.get(), contents.get());
  }));
  append_page(doc, page.get());
}

void append_pages(pdf_document* doc, pdf_document* source) {
  // What pdf_graft_mapped_page copies of a page (not what refers to other
  // pages); written out here only so that the page goes in by append_page.
  static pdf_obj* const copied[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                    PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                    PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit)};
  // Taken from the root's kids, not looked up one by one: a lookup walks
  // the tree from its start, and with the tree mapped MuPDF 1.21 hands out
  // a reference that nothing gives back (see document_pages.cpp).
  pdf_obj* const kids = pdf::top_pages(source);
  const int count = pdf::length(kids);
  // One map per source document: it copies resources shared by several
  // pages once.
  const graft_map_owner map(
      mupdf_call([&](fz_context* ctx) { return pdf_new_graft_map(ctx, doc); }));
  for (int number = 0; number < count; ++number) {
    pdf_obj* const from = pdf::at(kids, number);
    // Inherited size, resources and turn become the page's own.
    mupdf_call([&](fz_context* ctx) { pdf_flatten_inheritable_page_items(ctx, from); });
    const obj_owner page = pdf::new_dict(doc);
    pdf::put(page.get(), PDF_NAME(Type), PDF_NAME(Page));
    for (pdf_obj* key : copied) {
      pdf_obj* const value = pdf::get(from, key);
      if (value != nullptr) {
        const obj_owner grafted = pdf::graft(map.get(), value);
        pdf::put(page.get(), key, grafted.get());
      }
    }
    const obj_owner reference(
        mupdf_call([&](fz_context* ctx) { return pdf_add_object(ctx, doc, page.get()); }));
    append_page(doc, reference.get());
  }
}

}  // namespace quirefold
