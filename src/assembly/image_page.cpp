/*
 * Works out the page of one image in points and draws the image on it, through a document writer
 * or straight into an open PDF. Both ways share the placement step, so box and matrix are found
 * alike. The direct way must also close its device before it builds the page object.
 */
#include "assembly/image_page.h"

#include "assembly/page_size.h"

namespace quirefold {

namespace {

constexpr float points_per_inch = 72.0f;

struct image_page {
  fz_rect box;
  fz_matrix placement;
};

image_page place_image(fz_image* image) {
  int xres = 0;
  int yres = 0;
  fz_image_resolution(image, &xres, &yres);
  const unsigned orientation =
      mupdf_call([&](fz_context* ctx) { return fz_image_orientation(ctx, image); });
  float w = static_cast<float>(image->w) * points_per_inch / static_cast<float>(xres);
  float h = static_cast<float>(image->h) * points_per_inch / static_cast<float>(yres);
  // Even orientations turn the image by a quarter.
  if (orientation != 0 && orientation % 2 == 0) {
    // At 300 dpi, 3000 by 2000 pixels give 720 by 480 points upright and 480 by 720 here.
    w = static_cast<float>(image->h) * points_per_inch / static_cast<float>(yres);
    h = static_cast<float>(image->w) * points_per_inch / static_cast<float>(xres);
  }
  float scale = 1.0f;
  const fz_rect box = fit_page(fz_make_rect(0, 0, w, h), scale);
  const fz_matrix upright =
      mupdf_call([&](fz_context* ctx) { return fz_image_orientation_matrix(ctx, image); });
  // The unit square is turned first, then stretched to the size in points, then scaled by what
  // fit_page left in `scale`.
  return {box, fz_concat(fz_post_scale(upright, w, h), fz_scale(scale, scale))};
}

void draw_image(fz_device* device, fz_image* image, const image_page& page) {
  mupdf_call([&](fz_context* ctx) {
    fz_fill_image(ctx, device, image, page.placement, 1.0f, fz_default_color_params);
  });
}

}  // namespace

void write_image_page(fz_document_writer* writer, fz_image* image) {
  const image_page page = place_image(image);
  // The writer owns this device, so no owner wraps it.
  fz_device* device =
      mupdf_call([&](fz_context* ctx) { return fz_begin_page(ctx, writer, page.box); });
  draw_image(device, image, page);
  mupdf_call([&](fz_context* ctx) { fz_end_page(ctx, writer); });
}

void add_image_page(pdf_document* doc, fz_image* image) {
  const image_page page = place_image(image);
  pdf_obj* resources_out = nullptr;
  fz_buffer* contents_out = nullptr;
  const device_owner device(mupdf_call([&](fz_context* ctx) {
    return pdf_page_write(ctx, doc, page.box, &resources_out, &contents_out);
  }));
  // Owned before drawing starts, so that a throw from there frees both.
  const obj_owner resources(resources_out);
  const buffer_owner contents(contents_out);
  draw_image(device.get(), image, page);
  // Closing finishes the content stream, which pdf_add_page needs whole.
  mupdf_call([&](fz_context* ctx) { fz_close_device(ctx, device.get()); });
  const obj_owner page_object(mupdf_call([&](fz_context* ctx) {
    return pdf_add_page(ctx, doc, page.box, 0, resources.get(), contents.get());
  }));
  // pdf_add_page makes the object without linking it into the page tree.
  append_page(doc, page_object.get());
}

}  // namespace quirefold
