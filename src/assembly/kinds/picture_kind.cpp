// Every other picture MuPDF recognises by its content (GIF, JPEG XR, PSD,
// JBIG2 ...), and files of several pictures, one a page.

#include "assembly/kinds/document_entry.h"
#include "assembly/kinds/entry_file.h"
#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/image_page.h"

namespace quirefold {

namespace {

bool recognises(const entry_data& entry) { return entry.format != FZ_IMAGE_UNKNOWN; }

bool add_pages(entry_data& entry, entry_pages& pages) {
  fz_buffer* const file = entry.owned_file();
  if (is_single_image(file, entry.format)) {
    const image_owner image = new_image(file);
    pages.made_bytes += add_image(pages.doc, image.get(), file->len, pages.layout);
    return true;
  }
  // Several pictures that carry a PDF header too are read as the PDF.
  if (looks_like_pdf(file)) {
    return false;
  }
  // MuPDF's image document shows every picture of such a file; each is
  // placed on its page (and reduced) as a picture of its own where the
  // command line asks.
  if (pages.layout.is_default() && pages.layout.reduction.is_default()) {
    add_document(entry, pages, QByteArrayLiteral("image/tiff"));
  } else {
    add_images(entry, pages);
  }
  return true;
}

}  // namespace

extern const entry_kind picture_kind{"picture", recognises, add_pages};

}  // namespace quirefold
