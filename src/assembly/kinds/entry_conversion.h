#pragma once

#include "assembly/kinds/entry_file.h"
#include "assembly/kinds/picture_decoding.h"
#include "assembly/kinds/pixel_checks.h"
#include "assembly/pdf/document_info.h"
#include "assembly/pdf/page_layout.h"

#include <vector>

namespace quirefold {

// What an entry brought into the output.
struct entry_result {
  // The bytes it holds in memory: its size, and what a decoded picture of
  // it was stored as.
  size_t held = 0;
  // The object number of its outline item (see bookmarks.h), 0 when it
  // brings none.
  int outline_item = 0;
  // Whether the pages are a document's (PDF and the other documents),
  // which bring their own text, or pictures.
  bool document = false;
  // The labels its pages brought, from its first (a PDF's own).
  std::vector<page_label_range> labels;
};

// Adds every page of the file `entry`, an image or a document, after the
// last page of `doc`. The kind is taken from the content where MuPDF
// recognises it, else from the name. A document, or an image that MuPDF
// must decode, is converted into a complete PDF in memory whose pages are
// then copied; an image whose compressed data goes into a PDF unchanged
// gets its page drawn into `doc` directly.
// With `keep`, the entry's file may be mapped rather than read; its
// mapping joins `keep` and must outlive `doc`'s use of its data.
// With `checks`, the pixel data check of a carried PNG may run there,
// after this returns.
// A PDF's pages are copied as they are, with their annotations, form
// fields and outline, its outline item in the result.
// With `pictures`, a picture of the kinds decoded here comes from its
// decoding ahead, stored as it says; without, it is decoded here and kept
// compact. Each picture's page is placed as `layout` says. With
// `store_bitmaps`, its pictures of black and white are stored as
// bilevel_image.h says; a run does that itself, on its workers.
// Throws, naming the entry and the reason, when it is not a regular file or
// cannot be converted faithfully.
entry_result append_entry(pdf_document* doc, const QString& entry, mapped_files* keep = nullptr,
                          pixel_checks* checks = nullptr, picture_decoding* pictures = nullptr,
                          const page_layout& layout = {}, bool store_bitmaps = true);

// The report of an entry that cannot go in: the entry and why.
[[noreturn]] void fail_entry(const QString& entry, const QString& reason);

}  // namespace quirefold
