#include "assembly/kinds/image_page.h"

#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/document_pages.h"
#include "assembly/pdf/page_size.h"

#include <QCoreApplication>

namespace quirefold {

namespace {

constexpr float points_per_inch = 72.0f;

// MuPDF draws no image of a PDF that is wider or taller than this ("image
// is too high"): such a page would show nothing there.
constexpr int max_image_side = 1 << 16;

struct image_page {
  fz_rect box;
  fz_matrix placement;
};

image_page place_image(fz_image* image) {
  if (image->w > max_image_side || image->h > max_image_side) {
    fail(QCoreApplication::translate("image",
                                     "it is %1 × %2 pixels, and PDF readers such as MuPDF show no "
                                     "picture wider or taller than %3 pixels")
             .arg(image->w)
             .arg(image->h)
             .arg(max_image_side));
  }
  int xres = 0;
  int yres = 0;
  fz_image_resolution(image, &xres, &yres);
  const unsigned orientation =
      mupdf_call([&](fz_context* ctx) { return fz_image_orientation(ctx, image); });
  float w = static_cast<float>(image->w) * points_per_inch / static_cast<float>(xres);
  float h = static_cast<float>(image->h) * points_per_inch / static_cast<float>(yres);
  // Even orientations turn the image by a quarter.
  if (orientation != 0 && orientation % 2 == 0) {
    w = static_cast<float>(image->h) * points_per_inch / static_cast<float>(yres);
    h = static_cast<float>(image->w) * points_per_inch / static_cast<float>(xres);
  }
  float scale = 1.0f;
  const fz_rect box = fit_page(fz_make_rect(0, 0, w, h), scale);
  const fz_matrix upright =
      mupdf_call([&](fz_context* ctx) { return fz_image_orientation_matrix(ctx, image); });
  return {box, fz_concat(fz_post_scale(upright, w, h), fz_scale(scale, scale))};
}

// Whether MuPDF puts the image into a PDF with its compressed data as it
// is: then it needs no round trip through a PDF of its own.
bool keeps_its_data(fz_image* image) {
  const fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image); });
  return compressed != nullptr &&
         (compressed->params.type == FZ_IMAGE_JPEG || compressed->params.type == FZ_IMAGE_FLATE);
}

}  // namespace

void add_image(pdf_document* doc, fz_image* image, size_t size) {
  if (keeps_its_data(image)) {
    add_image_page(doc, image);
  } else {
    check_decodable_size(image);
    append_decoded_image(doc, image, size);
  }
}

void add_image_page(pdf_document* doc, fz_image* image) {
  const image_page page = place_image(image);
  add_drawn_page(doc, page.box, [&](fz_device* device) {
    mupdf_call([&](fz_context* ctx) {
      fz_fill_image(ctx, device, image, page.placement, 1.0f, fz_default_color_params);
    });
  });
}

}  // namespace quirefold
