#include "assembly/image_loading.h"

#include "assembly/png_passthrough.h"

#include <cstring>
#include <span>

namespace quirefold {

namespace {

// A PNG whose compressed pixels go into the PDF as they are, described to
// MuPDF as a Flate stream with the PNG predictor. The colour space and the
// resolution come from MuPDF's own reading of the file, so the page gets
// the same size as MuPDF's ordinary path gives it.
image_owner png_image(fz_buffer* file, const png_pixels& pixels) {
  const image_owner info(
      mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); }));
  buffer_owner zlib(
      mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, pixels.zlib_size + 1); }));
  for (const auto& part : pixels.zlib) {
    std::memcpy(zlib->data + zlib->len, part.data(), part.size());
    zlib->len += part.size();
  }
  fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_malloc_struct(ctx, fz_compressed_buffer); });
  compressed->params.type = FZ_IMAGE_FLATE;
  compressed->params.u.flate.columns = pixels.width;
  compressed->params.u.flate.colors = pixels.colors;
  compressed->params.u.flate.predictor = 15;  // PNG predictors, chosen per row
  compressed->params.u.flate.bpc = pixels.bits_per_component;
  compressed->buffer = zlib.release();
  int xres = 0;
  int yres = 0;
  fz_image_resolution(info.get(), &xres, &yres);
  // The image takes over `compressed`.
  return image_owner(mupdf_call([&](fz_context* ctx) {
    return fz_new_image_from_compressed_buffer(ctx, pixels.width, pixels.height,
                                               pixels.bits_per_component, info->colorspace, xres,
                                               yres, 0, 0, nullptr, nullptr, compressed, nullptr);
  }));
}

}  // namespace

image_owner load_image(fz_buffer* file, int format) {
  if (format == FZ_IMAGE_PNG) {
    if (const auto pixels =
            png_passthrough(std::span<const unsigned char>(file->data, file->len))) {
      return png_image(file, *pixels);
    }
  }
  return image_owner(
      mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); }));
}

bool keeps_its_data(fz_image* image) {
  const fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image); });
  return compressed != nullptr &&
         (compressed->params.type == FZ_IMAGE_JPEG || compressed->params.type == FZ_IMAGE_FLATE);
}

}  // namespace quirefold
