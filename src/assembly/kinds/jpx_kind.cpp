// JPEG 2000 images: decoded and stored without loss. Carried as they are,
// they would lose their transparency, and not every reader decodes them.

#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/image_page.h"

namespace quirefold {

namespace {

bool recognises(const entry_data& entry) { return entry.format == FZ_IMAGE_JPX; }

bool add_pages(entry_data& entry, entry_pages& pages) {
  fz_buffer* const file = entry.owned_file();
  const image_owner image = new_image(file);
  // A picture no reader would show is refused before its decoding, which
  // for some shapes takes OpenJPEG seconds.
  check_drawable_size(image.get());
  const image_owner stored = decoded_image(image.get());
  pages.made_bytes += add_image(pages.doc, stored.get(), file->len, pages.layout);
  return true;
}

}  // namespace

extern const entry_kind jpx_kind{"JPEG 2000 image", recognises, add_pages};

}  // namespace quirefold
