#include "assembly/kinds/pdf_entry/pdf_entry.h"

#include "assembly/kinds/jpeg_streams.h"
#include "assembly/kinds/pdf_entry/annotations.h"
#include "assembly/kinds/pdf_entry/entry_copy.h"
#include "assembly/kinds/pdf_entry/forms.h"
#include "assembly/kinds/pdf_entry/labels.h"
#include "assembly/kinds/pdf_entry/layers.h"
#include "assembly/kinds/pdf_entry/outline.h"
#include "assembly/kinds/pdf_entry/page_tree.h"
#include "assembly/pdf/pdf_objects.h"

#include <algorithm>

namespace quirefold {

std::optional<copied_pdf> append_pdf_pages(pdf_document* doc, pdf_document* source,
                                           const QString& title) {
  entry_copy copy{doc, source, {}, find_pages(source), {}, 0, {}, {}, has_layers(source), {}};
  // Whatever reads the source's pages after this allocates for those
  // found, not for what its /Count claims.
  mupdf_call([&](fz_context* ctx) {
    pdf_dict_put_int(ctx, pdf::page_tree(source), PDF_NAME(Count),
                     static_cast<int64_t>(copy.found.size()));
  });
  check_pages(source, copy.found);
  if (!std::all_of(copy.found.begin(), copy.found.end(), fits_as_it_is)) {
    return std::nullopt;
  }
  // JPEG data that some readers do not decode is stored without loss, as
  // for every other entry.
  mend_jpeg_images(source, false);
  copy.map.reset(mupdf_call([&](fz_context* ctx) { return pdf_new_graft_map(ctx, doc); }));
  const saved_actions actions = strip_annotations(copy);
  strip_form_fields(source, copy.layers);
  copy_pages(copy);
  join_attachments(copy);
  copy_annotations(copy, actions);
  join_form_fields(doc, source, copy.map.get(), copy.found);
  join_layers(copy);
  return copied_pdf{copy_outline(copy, title), source_page_labels(copy)};
}

}  // namespace quirefold
