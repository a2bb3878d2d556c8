#include "assembly/image_loading.h"

#include "assembly/jpeg_markers.h"
#include "assembly/png_passthrough.h"
#include "assembly/pnm_reader.h"

#include <zlib.h>

#include <QString>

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

// A JPEG as PDF readers show it: carried unchanged where they decode its
// coding, with the Decode array that Adobe's inverted CMYK and YCCK need;
// otherwise decoded, to be stored without loss, or refused.
image_owner faithful_jpeg(fz_buffer* file, image_owner image) {
  const auto header = read_jpeg_header(std::span<const unsigned char>(file->data, file->len));
  if (!header) {
    fail(QStringLiteral("damaged JPEG image: its markers end before its frame header"));
  }
  if (readers_decode(*header)) {
    if (!has_inverted_samples(*header)) {
      return image;
    }
    const fz_compressed_buffer* source =
        mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image.get()); });
    fz_compressed_buffer* compressed =
        mupdf_call([&](fz_context* ctx) { return fz_malloc_struct(ctx, fz_compressed_buffer); });
    compressed->params = source->params;
    compressed->buffer = fz_keep_buffer(mupdf_context(), source->buffer);
    int xres = 0;
    int yres = 0;
    fz_image_resolution(image.get(), &xres, &yres);
    float inverted[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    // The image takes over `compressed`.
    image_owner carried(mupdf_call([&](fz_context* ctx) {
      return fz_new_image_from_compressed_buffer(ctx, image->w, image->h, 8, image->colorspace,
                                                 xres, yres, 0, 0, inverted, nullptr, compressed,
                                                 nullptr);
    }));
    // The Decode array now says it; MuPDF must not invert a second time.
    carried->invert_cmyk_jpeg = 0;
    carried->orientation = image->orientation;
    return carried;
  }
  const QString coding = QString::fromStdString(jpeg_coding_name(*header));
  fz_pixmap* decoded = nullptr;
  try {
    decoded = mupdf_call([&](fz_context* ctx) {
      return fz_get_pixmap_from_image(ctx, image.get(), nullptr, nullptr, nullptr, nullptr);
    });
  } catch (const mupdf_error& failure) {
    fail(QStringLiteral("it is a %1, which PDF readers do not show and MuPDF cannot decode (%2)")
             .arg(coding, QString::fromStdString(failure.what())));
  }
  const pixmap_owner pixels(decoded);
  image_owner stored(mupdf_call(
      [&](fz_context* ctx) { return fz_new_image_from_pixmap(ctx, pixels.get(), nullptr); }));
  stored->orientation = image->orientation;
  return stored;
}

// Samples as a Flate-compressed image, which a PDF carries as it is.
image_owner flate_image(int width, int height, int bits, fz_colorspace* colorspace, int xres,
                        int yres, const std::vector<unsigned char>& samples, fz_image* mask) {
  uLongf size = compressBound(static_cast<uLong>(samples.size()));
  buffer_owner zlib(mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, size); }));
  if (compress2(zlib->data, &size, samples.data(), static_cast<uLong>(samples.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    fail(QStringLiteral("cannot compress its pixels"));
  }
  zlib->len = size;
  fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_malloc_struct(ctx, fz_compressed_buffer); });
  compressed->params.type = FZ_IMAGE_FLATE;
  compressed->buffer = zlib.release();
  // The image takes over `compressed`.
  return image_owner(mupdf_call([&](fz_context* ctx) {
    return fz_new_image_from_compressed_buffer(ctx, width, height, bits, colorspace, xres, yres, 0,
                                               0, nullptr, nullptr, compressed, mask);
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
  image_owner image(
      mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); }));
  if (format == FZ_IMAGE_JPEG) {
    return faithful_jpeg(file, std::move(image));
  }
  return image;
}

std::vector<image_owner> load_binary_pnm(fz_buffer* file) {
  const auto images = read_binary_pnm(std::span<const unsigned char>(file->data, file->len));
  std::vector<image_owner> loaded;
  if (!images) {
    return loaded;
  }
  // PNM has no resolution: MuPDF's default sizes the page, as it does
  // for every image without one.
  const int xres = 0;
  const int yres = 0;
  for (const pnm_image& pnm : *images) {
    image_owner mask;
    if (!pnm.alpha.empty()) {
      mask = flate_image(pnm.width, pnm.height, pnm.bits, fz_device_gray(mupdf_context()), xres,
                         yres, pnm.alpha, nullptr);
    }
    fz_context* ctx = mupdf_context();
    fz_colorspace* colorspace = pnm.colours == 1   ? fz_device_gray(ctx)
                                : pnm.colours == 3 ? fz_device_rgb(ctx)
                                                   : fz_device_cmyk(ctx);
    loaded.push_back(flate_image(pnm.width, pnm.height, pnm.bits, colorspace, xres, yres,
                                 pnm.colour, mask.get()));
  }
  return loaded;
}

bool keeps_its_data(fz_image* image) {
  const fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image); });
  return compressed != nullptr &&
         (compressed->params.type == FZ_IMAGE_JPEG || compressed->params.type == FZ_IMAGE_FLATE);
}

}  // namespace quirefold
