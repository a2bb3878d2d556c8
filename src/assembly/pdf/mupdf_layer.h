#pragma once

// Owners for MuPDF objects and the PDF document operations that a run
// needs. Every failure is a C++ exception.

#include "assembly/base/failure.h"
#include "assembly/pdf/mupdf_call.h"

#include <mupdf/pdf.h>

#include <QString>

#include <functional>
#include <memory>

namespace quirefold {

template <auto drop>
struct mupdf_drop {
  template <typename T>
  void operator()(T* object) const noexcept {
    drop(mupdf_context(), object);
  }
};

// Owns one MuPDF reference; releasing it only drops, never saves or closes.
template <typename T, auto drop>
using mupdf_owner = std::unique_ptr<T, mupdf_drop<drop>>;

using buffer_owner = mupdf_owner<fz_buffer, fz_drop_buffer>;
using stream_owner = mupdf_owner<fz_stream, fz_drop_stream>;
using document_owner = mupdf_owner<fz_document, fz_drop_document>;
using page_owner = mupdf_owner<fz_page, fz_drop_page>;
using image_owner = mupdf_owner<fz_image, fz_drop_image>;
using output_owner = mupdf_owner<fz_output, fz_drop_output>;
using writer_owner = mupdf_owner<fz_document_writer, fz_drop_document_writer>;
using device_owner = mupdf_owner<fz_device, fz_drop_device>;
using path_owner = mupdf_owner<fz_path, fz_drop_path>;
using pixmap_owner = mupdf_owner<fz_pixmap, fz_drop_pixmap>;
using pdf_owner = mupdf_owner<pdf_document, pdf_drop_document>;
using obj_owner = mupdf_owner<pdf_obj, pdf_drop_obj>;
using graft_map_owner = mupdf_owner<pdf_graft_map, pdf_drop_graft_map>;

struct context_drop {
  void operator()(fz_context* ctx) const { fz_drop_context(ctx); }
};
using context_owner = std::unique_ptr<fz_context, context_drop>;

// A MuPDF context of its own, as quiet as the run's (its errors reach the
// user once, in our words), for a thread that does not share the run's;
// throws where MuPDF has no memory for it.
context_owner new_quiet_context();

// A new PDF document without pages.
pdf_owner new_pdf_document();

// The picture MuPDF reads in `file`, recognised by its content.
image_owner new_image(fz_buffer* file);

// Opens PDF bytes as a PDF document.
pdf_owner open_pdf_bytes(fz_buffer* bytes);

// Puts `page`, an indirect page object of `doc`, after its last page.
// `doc` must be one the run builds: every page right under the root.
void append_page(pdf_document* doc, pdf_obj* page);

// Adds a page of size `box` after the last page of `doc`, its content what
// `draw` puts on the device it is given, as MuPDF's PDF writer makes a page.
void add_drawn_page(pdf_document* doc, fz_rect box, const std::function<void(fz_device*)>& draw);

// Copies every page of `source` after the last page of `doc`, in order.
// `source` must be one the run made: every page right under the root.
void append_pages(pdf_document* doc, pdf_document* source);

}  // namespace quirefold
