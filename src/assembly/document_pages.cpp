#include "assembly/document_pages.h"

#include "assembly/image_page.h"
#include "assembly/jpeg_streams.h"
#include "assembly/page_size.h"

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

// The page of `document` that an internal link leads to; -1 for none.
// A PDF's links already name their page ("#page=N..."), and that is read
// alone: MuPDF 1.21 resolves them through pdf_lookup_page_obj, which, while
// the page tree is mapped (page_loader below), hands out a reference of
// its own that pdf_resolve_link_dest never gives back, so that every page
// a link leads to outlived its document (LeakSanitizer, valgrind and the
// kept input tests/fuzz_regressions/pdf_link_to_a_page_drawn_again.pdf).
int target_page(fz_document* document, const char* uri) {
  if (mupdf_call([&](fz_context* ctx) {
        return pdf_document_from_fz_document(ctx, document) != nullptr;
      })) {
    const int page =
        mupdf_call([&](fz_context* ctx) { return pdf_parse_link_uri(ctx, uri).loc.page; });
    const int count = mupdf_call([&](fz_context* ctx) { return fz_count_pages(ctx, document); });
    if (page < count) {
      return page < 0 ? -1 : page;
    }
    // Past the last page MuPDF's lookup fails before it takes a reference,
    // with its own reason, as it always did.
  }
  return mupdf_call([&](fz_context* ctx) {
    return fz_page_number_from_location(ctx, document,
                                        fz_resolve_link(ctx, document, uri, nullptr, nullptr));
  });
}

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
      found.target = target_page(document, link->uri);
      if (found.target < 0) {
        continue;  // leads nowhere in the document
      }
    }
    links.push_back(std::move(found));
  }
}

// Loads the pages of a document one by one. For a PDF (one whose pages
// are too large or small to go in as they are), its page tree is mapped
// while the loader lives: MuPDF then finds any page at once instead of
// walking the tree from its start, the square of the pages over them all.
class page_loader {
 public:
  explicit page_loader(fz_document* document)
      : document_(document),
        tree_(pdf_of(document) != nullptr ? load_page_tree(pdf_of(document)) : page_tree_owner()) {}

  page_owner load(int number) const {
    page_owner page(
        mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, document_, number); }));
    if (tree_ != nullptr) {
      // MuPDF 1.21: with the page tree mapped, its page lookup returns a
      // reference of its own, which loading the page keeps and never gives
      // back, so the page object would outlive its document. Given back
      // here; the page still holds its own.
      pdf_page* const loaded = pdf_page_from_fz_page(mupdf_context(), page.get());
      mupdf_call([&](fz_context* ctx) { pdf_drop_obj(ctx, loaded->obj); });
    }
    return page;
  }

 private:
  static pdf_document* pdf_of(fz_document* document) {
    return mupdf_call(
        [&](fz_context* ctx) { return pdf_document_from_fz_document(ctx, document); });
  }

  fz_document* document_;
  page_tree_owner tree_;
};

void add_document_pages(pdf_document* scratch, fz_document* document,
                        std::vector<page_link>& links) {
  const int count = mupdf_call([&](fz_context* ctx) { return fz_count_pages(ctx, document); });
  // A damaged file that MuPDF repairs into nothing would otherwise pass as
  // converted, adding no page.
  if (count == 0) {
    fail(QCoreApplication::translate("document", "it has no page that MuPDF can read"));
  }
  const page_loader pages(document);
  for (int number = 0; number < count; ++number) {
    const page_owner page = pages.load(number);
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
  pdf_obj* const kids = mupdf_call([&](fz_context* ctx) {
    return pdf_dict_getl(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), PDF_NAME(Pages),
                         PDF_NAME(Kids), nullptr);
  });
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
  const int first = mupdf_call([&](fz_context* ctx) {
    return pdf_dict_get_int(
        ctx, pdf_dict_getl(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), PDF_NAME(Pages), nullptr),
        PDF_NAME(Count));
  });
  append_pdf_bytes(doc, pdfbytes.get(), !from_pdf);
  add_links(doc, first, links);
}

void append_decoded_image(pdf_document* doc, fz_image* image, size_t size_hint) {
  const buffer_owner pdfbytes =
      to_pdf_bytes(size_hint, [&](pdf_document* scratch) { add_image_page(scratch, image); });
  append_pdf_bytes(doc, pdfbytes.get(), false);
}

}  // namespace quirefold
