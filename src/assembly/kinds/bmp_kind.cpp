// BMP images of one picture: MuPDF's reading, or Qt's where MuPDF 1.21
// refuses a valid one (a version 4 or 5 header and fewer than 8 bits a
// pixel).

#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/entry_file.h"
#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/image_page.h"

namespace quirefold {

namespace {

bool recognises(const entry_data& entry) {
  return entry.format == FZ_IMAGE_BMP && is_single_image(entry.file.get(), entry.format);
}

bool add_pages(entry_data& entry, entry_pages& pages) {
  fz_buffer* const file = entry.owned_file();
  image_owner image;
  try {
    image = new_image(file);
  } catch (const mupdf_error&) {
    image = qt_decoded_image(file);
    if (!image) {
      throw;
    }
  }
  pages.made_bytes += add_image(pages.doc, image.get(), file->len, pages.layout);
  return true;
}

}  // namespace

extern const entry_kind bmp_kind{"BMP image", recognises, add_pages};

}  // namespace quirefold
