// JPEG images: carried unchanged where PDF readers decode them (see
// jpeg_streams.h), cut after their end marker.

#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/image_page.h"
#include "assembly/kinds/jpeg_streams.h"
#include "assembly/readers/jpeg_data_check.h"
#include "assembly/readers/jpeg_markers.h"

#include <QCoreApplication>

#include <span>

namespace quirefold {

namespace {

// Cuts a JPEG's buffer after its end marker: what follows (a trailer, the
// video of a phone's motion photo) is no part of the picture. One that
// ends before its end marker is refused where its scans stop short, which
// would show as a grey band.
void keep_jpeg_picture(fz_buffer* file) {
  const std::span<const unsigned char> bytes(file->data, file->len);
  const auto extent = read_jpeg_extent(bytes);
  if (!extent) {
    return;
  }
  if (!extent->end_marker && (!extent->scans_cover_image || jpeg_data_ends_early(bytes))) {
    fail(QCoreApplication::translate("jpeg", "truncated: the picture data ends early"));
  }
  file->len = extent->end;
}

// `image`'s data carried with the Decode array that inverts it back.
image_owner with_inverted_decode(fz_image* image) {
  const fz_compressed_buffer* source =
      mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image); });
  fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_malloc_struct(ctx, fz_compressed_buffer); });
  compressed->params = source->params;
  compressed->buffer = fz_keep_buffer(mupdf_context(), source->buffer);
  int xres = 0;
  int yres = 0;
  fz_image_resolution(image, &xres, &yres);
  float inverted[8] = {1, 0, 1, 0, 1, 0, 1, 0};
  // The image takes over `compressed`.
  image_owner carried(mupdf_call([&](fz_context* ctx) {
    return fz_new_image_from_compressed_buffer(ctx, image->w, image->h, 8, image->colorspace, xres,
                                               yres, 0, 0, inverted, nullptr, compressed, nullptr);
  }));
  // The Decode array now says it; MuPDF must not invert a second time.
  carried->invert_cmyk_jpeg = 0;
  carried->orientation = image->orientation;
  return carried;
}

bool recognises(const entry_data& entry) { return entry.format == FZ_IMAGE_JPEG; }

bool add_pages(entry_data& entry, entry_pages& pages) {
  fz_buffer* const file = entry.file.get();
  keep_jpeg_picture(file);
  image_owner image = new_image(file);
  const jpeg_plan plan = plan_jpeg(std::span<const unsigned char>(file->data, file->len));
  if (plan.decode) {
    try {
      image = decoded_image(image.get());
    } catch (const mupdf_error& failure) {
      fail_undecodable(plan, failure);
    }
  } else if (plan.inverted) {
    image = with_inverted_decode(image.get());
  }
  pages.made_bytes += add_image(pages.doc, image.get(), file->len, pages.layout);
  return true;
}

}  // namespace

extern const entry_kind jpeg_kind{"JPEG image", recognises, add_pages};

}  // namespace quirefold
