#include "assembly/kinds/image_page.h"

#include "assembly/kinds/bilevel_image.h"
#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/document_pages.h"
#include "assembly/kinds/picture_reduction.h"

#include <QCoreApplication>

namespace quirefold {

namespace {

// MuPDF draws no image of a PDF that is wider or taller than this ("image
// is too high"): such a page would show nothing there.
constexpr int max_image_side = 1 << 16;

struct image_page {
  picture_place place;
  fz_matrix placement;
  bool turned = false;  // by a quarter: the drawn width is along the image's height
};

image_page place_image(fz_image* image, const page_layout& layout) {
  check_drawable_size(image);
  const unsigned orientation =
      mupdf_call([&](fz_context* ctx) { return fz_image_orientation(ctx, image); });
  picture_shape upright = stored_shape(image);
  // Even orientations turn the image by a quarter.
  const bool quarter = orientation != 0 && orientation % 2 == 0;
  if (quarter) {
    upright = {upright.height, upright.width, upright.yres, upright.xres};
  }
  const picture_place place = place_picture(upright, layout);
  const fz_rect& drawn = place.picture;
  const fz_matrix turned =
      mupdf_call([&](fz_context* ctx) { return fz_image_orientation_matrix(ctx, image); });
  fz_matrix placement = fz_post_scale(turned, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
  // Moved only where it is not at the corner, so that a picture's page
  // without options keeps its bytes to the sign of a zero.
  if (drawn.x0 != 0.0f || drawn.y0 != 0.0f) {
    placement = fz_concat(placement, fz_translate(drawn.x0, drawn.y0));
  }
  return {place, placement, quarter};
}

// Whether MuPDF puts the image into a PDF with its compressed data as it
// is: then it needs no round trip through a PDF of its own.
bool keeps_its_data(fz_image* image) {
  const fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image); });
  return compressed != nullptr &&
         (compressed->params.type == FZ_IMAGE_JPEG || compressed->params.type == FZ_IMAGE_FLATE ||
          compressed->params.type == FZ_IMAGE_FAX);
}

}  // namespace

picture_shape stored_shape(fz_image* image) {
  // MuPDF's PNG and JPEG readers' 96 dpi, for every kind alike.
  int xres = default_picture_dpi;
  int yres = default_picture_dpi;
  if (image->xres > 0 || image->yres > 0) {
    fz_image_resolution(image, &xres, &yres);
  }
  return {image->w, image->h, xres, yres};
}

void check_drawable_size(fz_image* image) {
  if (image->w > max_image_side || image->h > max_image_side) {
    fail(QCoreApplication::translate("image",
                                     "it is %1 × %2 pixels, and PDF readers such as MuPDF show no "
                                     "picture wider or taller than %3 pixels")
             .arg(image->w)
             .arg(image->h)
             .arg(max_image_side));
  }
}

size_t add_image(pdf_document* doc, fz_image* image, size_t size, const page_layout& layout) {
  if (keeps_its_data(image)) {
    return add_image_page(doc, image, layout);
  }
  if (const image_owner bilevel = bilevel_image(image)) {
    return add_image_page(doc, bilevel.get(), layout);
  }
  return append_decoded_image(doc, image, size, layout);
}

size_t add_image_page(pdf_document* doc, fz_image* given, const page_layout& layout) {
  const image_page page = place_image(given, layout);
  // Here, where every picture's drawn size is known and every kind passes,
  // a picture is reduced as the command line asks.
  const float drawn_width = page.place.picture.x1 - page.place.picture.x0;
  const float drawn_height = page.place.picture.y1 - page.place.picture.y0;
  const image_owner reduced =
      page.turned ? reduced_image(given, drawn_height, drawn_width, layout.reduction)
                  : reduced_image(given, drawn_width, drawn_height, layout.reduction);
  fz_image* const image = reduced ? reduced.get() : given;
  add_drawn_page(doc, page.place.page, [&](fz_device* device) {
    if (!page.place.clip) {
      mupdf_call([&](fz_context* ctx) {
        fz_fill_image(ctx, device, image, page.placement, 1.0f, fz_default_color_params);
      });
      return;
    }
    const fz_rect clip = *page.place.clip;
    const path_owner area(mupdf_call([](fz_context* ctx) { return fz_new_path(ctx); }));
    mupdf_call([&](fz_context* ctx) {
      fz_rectto(ctx, area.get(), clip.x0, clip.y0, clip.x1, clip.y1);
      fz_clip_path(ctx, device, area.get(), 0, fz_identity, clip);
      fz_fill_image(ctx, device, image, page.placement, 1.0f, fz_default_color_params);
      fz_pop_clip(ctx, device);
    });
  });
  return reduced ? stored_bytes(reduced.get()) : 0;
}

}  // namespace quirefold
