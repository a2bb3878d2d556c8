#include "assembly/kinds/document_pages.h"

#include "assembly/kinds/image_page.h"
#include "assembly/kinds/jpeg_streams.h"
#include "assembly/pdf/page_size.h"
#include "assembly/pdf/pdf_objects.h"

#include <QCoreApplication>

#include <string>
#include <utility>
#include <vector>

namespace quirefold {

namespace {

// A link of a document page, in the coordinates of its PDF page: to a web
// address, or to a page of the same document (`target`, else -1).
struct page_link {
  int page;
  fz_rect rect;
  std::string uri;
  int target = -1;
};

using link_owner = mupdf_owner<fz_link, fz_drop_link>;

// Where a page's links lead, for link annotations on its PDF page; `to_pdf`
// takes the document's page coordinates to the PDF page's.
void read_links(fz_document* document, fz_page* page, int number, fz_matrix to_pdf,
                std::vector<page_link>& links) {
  const link_owner first(mupdf_call([&](fz_context* ctx) { return fz_load_links(ctx, page); }));
  for (fz_link* link = first.get(); link != nullptr; link = link->next) {
    if (link->uri == nullptr) {
      continue;
    }
    page_link found{number, fz_transform_rect(link->rect, to_pdf), link->uri};
    if (!mupdf_call([&](fz_context* ctx) { return fz_is_external_link(ctx, link->uri) != 0; })) {
      // The link shows its target page whole; where on it is left out.
      fz_point at{};
      found.target = mupdf_call([&](fz_context* ctx) {
        return fz_page_number_from_location(
            ctx, document, fz_resolve_link(ctx, document, link->uri, &at.x, &at.y));
      });
      if (found.target < 0) {
        continue;  // leads nowhere in the document
      }
    }
    links.push_back(std::move(found));
  }
}

// Loads the pages of a document one by one. A PDF's page tree is walked
// for each page, not mapped: with the tree mapped, MuPDF 1.21's
// pdf_lookup_page_obj returns a reference of its own (pdf_load_object)
// where otherwise it lends one, and none of its callers gives it back:
// loading a page that then fails, reading a link annotation whose
// destination names a page by number, resolving a link. Each left a page
// object that outlived its document (LeakSanitizer, valgrind; the kept
// inputs pdf_link_to_a_page_drawn_again.pdf and
// pdf_page_tree_looping_through_parents.pdf). The walk costs the square of
// the pages, only for a PDF whose pages are drawn again: 0.55 s instead of
// 0.29 s for 3000 pages of 2 pt.
page_owner load_page(fz_document* document, int number) {
  return page_owner(
      mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, document, number); }));
}

void add_document_pages(pdf_document* scratch, fz_document* document,
                        std::vector<page_link>& links) {
  const int count = mupdf_call([&](fz_context* ctx) { return fz_count_pages(ctx, document); });
  // A damaged file that MuPDF repairs into nothing would otherwise pass as
  // converted, adding no page.
  if (count == 0) {
    fail(QCoreApplication::translate("document", "it has no page that MuPDF can read"));
  }
  for (int number = 0; number < count; ++number) {
    const page_owner page = load_page(document, number);
    const fz_rect bounds =
        mupdf_call([&](fz_context* ctx) { return fz_bound_page(ctx, page.get()); });
    float scale = 1.0f;
    const fz_rect box = fit_page(bounds, scale);
    // As MuPDF's PDF writer places a page: the y axis turned up.
    const fz_matrix to_pdf =
        fz_concat(fz_scale(scale, scale), fz_make_matrix(1, 0, 0, -1, -box.x0, box.y1));
    read_links(document, page.get(), number, to_pdf, links);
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

// Puts `links` on the pages of `doc` from page `first` on, as link
// annotations; a link to a page leads to that page's place in `doc`.
void add_links(pdf_document* doc, int first, const std::vector<page_link>& links) {
  pdf_obj* const kids = pdf::top_pages(doc);
  for (const page_link& link : links) {
    pdf_obj* const page =
        mupdf_call([&](fz_context* ctx) { return pdf_array_get(ctx, kids, first + link.page); });
    const obj_owner annot(
        mupdf_call([&](fz_context* ctx) { return pdf_add_new_dict(ctx, doc, 6); }));
    mupdf_call([&](fz_context* ctx) {
      pdf_dict_put(ctx, annot.get(), PDF_NAME(Type), PDF_NAME(Annot));
      pdf_dict_put(ctx, annot.get(), PDF_NAME(Subtype), PDF_NAME(Link));
      pdf_dict_put_rect(ctx, annot.get(), PDF_NAME(Rect), link.rect);
      pdf_dict_put(ctx, annot.get(), PDF_NAME(P), page);
      pdf_obj* border = pdf_dict_put_array(ctx, annot.get(), PDF_NAME(Border), 3);
      pdf_array_push_int(ctx, border, 0);
      pdf_array_push_int(ctx, border, 0);
      pdf_array_push_int(ctx, border, 0);
    });
    const char* const uri = link.uri.c_str();
    if (link.target < 0) {
      mupdf_call([&](fz_context* ctx) {
        pdf_obj* action = pdf_dict_put_dict(ctx, annot.get(), PDF_NAME(A), 2);
        pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(URI));
        pdf_dict_put_text_string(ctx, action, PDF_NAME(URI), uri);
      });
    } else {
      pdf_obj* const target = mupdf_call(
          [&](fz_context* ctx) { return pdf_array_get(ctx, kids, first + link.target); });
      mupdf_call([&](fz_context* ctx) {
        pdf_obj* dest = pdf_dict_put_array(ctx, annot.get(), PDF_NAME(Dest), 2);
        pdf_array_push(ctx, dest, target);
        pdf_array_push(ctx, dest, PDF_NAME(Fit));
      });
    }
    mupdf_call([&](fz_context* ctx) {
      pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
      if (annots == nullptr) {
        annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
      }
      pdf_array_push(ctx, annots, annot.get());
    });
  }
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
  std::vector<page_link> links;
  const buffer_owner pdfbytes = to_pdf_bytes(
      size_hint, [&](pdf_document* scratch) { add_document_pages(scratch, document, links); });
  const bool from_pdf = mupdf_call(
      [&](fz_context* ctx) { return pdf_document_from_fz_document(ctx, document) != nullptr; });
  const int first = pdf::claimed_pages(doc);
  append_pdf_bytes(doc, pdfbytes.get(), !from_pdf);
  add_links(doc, first, links);
}

size_t append_decoded_image(pdf_document* doc, fz_image* image, size_t size_hint,
                            const page_layout& layout) {
  size_t made = 0;
  const buffer_owner pdfbytes = to_pdf_bytes(
      size_hint, [&](pdf_document* scratch) { made = add_image_page(scratch, image, layout); });
  append_pdf_bytes(doc, pdfbytes.get(), false);
  return made;
}

}  // namespace quirefold
