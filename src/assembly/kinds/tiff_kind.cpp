// TIFF files: checked for what MuPDF 1.21 would misread or allocate
// without end (see tiff_check.h); a TIFF of one G4 strip is carried as it
// is coded, every other's pages are then a picture's.

#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/image_page.h"
#include "assembly/readers/tiff_check.h"

#include <span>

namespace quirefold {

namespace {

bool recognises(const entry_data& entry) { return entry.format == FZ_IMAGE_TIFF; }

// The strip as a CCITT G4 image that a PDF takes as it is, at the
// resolution MuPDF reads in the file.
image_owner g4_image(fz_buffer* file, const tiff_g4_strip& strip) {
  const image_owner info = new_image(file);
  buffer_owner data(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, file->data + strip.offset, strip.size);
  }));
  fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_malloc_struct(ctx, fz_compressed_buffer); });
  compressed->params.type = FZ_IMAGE_FAX;
  compressed->params.u.fax.k = -1;
  compressed->params.u.fax.columns = strip.width;
  compressed->params.u.fax.rows = strip.height;
  compressed->params.u.fax.end_of_block = 1;
  compressed->params.u.fax.black_is_1 = strip.black_is_zero ? 1 : 0;
  compressed->buffer = data.release();
  // The image takes over `compressed`.
  return image_owner(mupdf_call([&](fz_context* ctx) {
    return fz_new_image_from_compressed_buffer(ctx, strip.width, strip.height, 1,
                                               fz_device_gray(ctx), info->xres, info->yres, 0, 0,
                                               nullptr, nullptr, compressed, nullptr);
  }));
}

bool add_pages(entry_data& entry, entry_pages& pages) {
  fz_buffer* const file = entry.owned_file();
  const std::span<const unsigned char> bytes(file->data, file->len);
  check_tiff(bytes);
  if (const auto strip = tiff_g4_of(bytes)) {
    const image_owner image = g4_image(file, *strip);
    pages.made_bytes += add_image(pages.doc, image.get(), file->len, pages.layout);
    return true;
  }
  return false;
}

}  // namespace

extern const entry_kind tiff_kind{"TIFF image", recognises, add_pages};

}  // namespace quirefold
