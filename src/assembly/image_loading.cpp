#include "assembly/image_loading.h"

#include "assembly/decoded_pixels.h"
#include "assembly/jpeg_markers.h"
#include "assembly/png_passthrough.h"
#include "assembly/pnm_reader.h"

#include <QByteArrayView>
#include <QColorSpace>
#include <QImage>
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
  try {
    return decoded_image(image.get());
  } catch (const mupdf_error& failure) {
    fail(QStringLiteral("it is a %1, which PDF readers do not show and MuPDF cannot decode (%2)")
             .arg(QString::fromStdString(jpeg_coding_name(*header)),
                  QString::fromStdString(failure.what())));
  }
}

// Whether a PNG carries a colour profile other than sRGB. This build of
// MuPDF has no colour management: it would show such colours as sRGB.
bool has_foreign_profile(fz_buffer* file) {
  const QByteArrayView bytes(file->data, static_cast<qsizetype>(file->len));
  const qsizetype chunk = bytes.indexOf(QByteArrayView("iCCP"));
  const qsizetype data = bytes.indexOf(QByteArrayView("IDAT"));
  if (chunk < 0 || (data >= 0 && chunk > data)) {
    return false;
  }
  const QImage image = QImage::fromData(file->data, static_cast<int>(file->len));
  return image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb);
}

}  // namespace

image_owner load_image(fz_buffer* file, int format) {
  if (format == FZ_IMAGE_PNG && has_foreign_profile(file)) {
    if (image_owner converted = qt_decoded_image(file, true)) {
      return converted;
    }
  }
  if (format == FZ_IMAGE_PNG) {
    if (const auto pixels =
            png_passthrough(std::span<const unsigned char>(file->data, file->len))) {
      return png_image(file, *pixels);
    }
  }
  fz_image* made = nullptr;
  try {
    made = mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); });
  } catch (const mupdf_error&) {
    // MuPDF 1.21 refuses valid BMPs with a version 4 or 5 header and fewer
    // than 8 bits a pixel; Qt reads them.
    if (format == FZ_IMAGE_BMP) {
      if (image_owner read_by_qt = qt_decoded_image(file)) {
        return read_by_qt;
      }
    }
    throw;
  }
  image_owner image(made);
  if (format == FZ_IMAGE_JPEG) {
    return faithful_jpeg(file, std::move(image));
  }
  // MuPDF would carry JPEG 2000 data as it is, without its transparency;
  // not every reader decodes it either.
  if (format == FZ_IMAGE_JPX) {
    return decoded_image(image.get());
  }
  return image;
}

std::vector<image_owner> load_pnm(fz_buffer* file) {
  const auto images = read_pnm(std::span<const unsigned char>(file->data, file->len));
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
