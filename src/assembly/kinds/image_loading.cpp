#include "assembly/kinds/image_loading.h"

#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/pixel_checks.h"
#include "assembly/readers/jpeg_data_check.h"
#include "assembly/readers/jpeg_markers.h"
#include "assembly/readers/png_passthrough.h"
#include "assembly/readers/png_reader.h"
#include "assembly/readers/pnm_reader.h"

#include <QByteArrayView>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace quirefold {

namespace {

// A PNG whose compressed pixels go into the PDF as they are, described to
// MuPDF as a Flate stream with the PNG predictor. The colour space and the
// resolution come from MuPDF's own reading of the file, so the page gets
// the same size as MuPDF's ordinary path gives it.
// With `checks`, its rows are checked there; else they were checked.
image_owner png_image(fz_buffer* file, const png_pixels& pixels, pixel_checks* checks) {
  const image_owner info(
      mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); }));
  buffer_owner zlib(
      mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, pixels.zlib_size + 1); }));
  for (const auto& part : pixels.zlib) {
    std::memcpy(zlib->data + zlib->len, part.data(), part.size());
    zlib->len += part.size();
  }
  if (checks != nullptr) {
    // A mapped file stays as it is while the checks run; a file read into
    // memory goes with its buffer, so the check gets a copy of its own.
    std::shared_ptr<const std::vector<unsigned char>> copy;
    png_pixels checked = pixels;
    if (!file->shared) {
      copy = std::make_shared<const std::vector<unsigned char>>(zlib->data, zlib->data + zlib->len);
      checked.zlib = {std::span<const unsigned char>(*copy)};
    }
    checks->run([checked = std::move(checked), copy] { check_png_rows(checked); });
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

// A 16-bit PNG that a PDF cannot carry as it is, decoded at its own depth
// and stored without loss, its alpha as a 16-bit soft mask. Colour space
// and resolution come from MuPDF's reading of the file, as in png_image.
image_owner deep_png_image(fz_buffer* file) {
  const image_owner info(
      mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); }));
  check_decodable_size(info.get());
  const png16_image decoded = decode_png16(std::span<const unsigned char>(file->data, file->len));
  int xres = 0;
  int yres = 0;
  fz_image_resolution(info.get(), &xres, &yres);
  image_owner mask;
  if (!decoded.alpha.empty()) {
    mask = flate_image(decoded.width, decoded.height, 16, fz_device_gray(mupdf_context()), xres,
                       yres, decoded.alpha, nullptr);
  }
  return flate_image(decoded.width, decoded.height, 16, info->colorspace, xres, yres,
                     decoded.colour, mask.get());
}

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

// A JPEG as PDF readers show it: carried unchanged where they decode its
// coding, with the Decode array that Adobe's inverted CMYK and YCCK need;
// otherwise decoded, to be stored without loss, or refused.
image_owner faithful_jpeg(fz_buffer* file, image_owner image) {
  const auto header = read_jpeg_header(std::span<const unsigned char>(file->data, file->len));
  if (!header) {
    fail(QCoreApplication::translate(
        "image", "damaged JPEG image: its markers end before its frame header"));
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
    fail(QCoreApplication::translate(
             "image", "it is a %1, which PDF readers do not show and MuPDF cannot decode (%2)")
             .arg(QString::fromStdString(jpeg_coding_name(*header)),
                  QString::fromStdString(failure.what())));
  }
}

// Whether a PNG carries a colour profile other than sRGB. This build of
// MuPDF has no colour management: it would show such colours as sRGB.
bool has_foreign_profile(fz_buffer* file) {
  const QByteArrayView bytes(file->data, static_cast<qsizetype>(file->len));
  // The profile comes before the pixel data: only that far is looked at,
  // not the whole of a large file.
  const qsizetype data = bytes.indexOf(QByteArrayView("IDAT"));
  const qsizetype chunk = (data >= 0 ? bytes.first(data) : bytes).indexOf(QByteArrayView("iCCP"));
  if (chunk < 0) {
    return false;
  }
  const QImage image = QImage::fromData(file->data, static_cast<int>(file->len));
  return image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb);
}

}  // namespace

image_owner load_image(fz_buffer* file, int format, pixel_checks* checks) {
  if (format == FZ_IMAGE_JPEG) {
    keep_jpeg_picture(file);
  }
  if (format == FZ_IMAGE_PNG && has_foreign_profile(file)) {
    if (image_owner converted = qt_decoded_image(file, true)) {
      return converted;
    }
  }
  if (format == FZ_IMAGE_PNG) {
    const std::span<const unsigned char> bytes(file->data, file->len);
    if (const auto pixels = png_passthrough(bytes, checks == nullptr)) {
      return png_image(file, *pixels, checks);
    }
    if (is_sixteen_bit_png(bytes)) {
      return deep_png_image(file);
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
