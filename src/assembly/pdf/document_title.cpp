/*
 * Puts a new Info dictionary holding only the title into the trailer, in place of any that was
 * there before.
 */
#include "assembly/pdf/document_title.h"

#include "assembly/pdf/pdf_objects.h"

namespace quirefold {

void set_document_title(pdf_document* doc, const QString& title) {
  const obj_owner info = pdf::new_dict_object(doc);
  pdf::put_text(info.get(), PDF_NAME(Title), title);
  pdf_obj* const trailer = mupdf_call([&](fz_context* ctx) { return pdf_trailer(ctx, doc); });
  pdf::put(trailer, PDF_NAME(Info), info.get());
}

}  // namespace quirefold
