// PNG images: their compressed pixels carried as they are where a PDF can
// take them, 16-bit ones stored without loss, the rest decoded by MuPDF.

#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/image_page.h"
#include "assembly/readers/png_passthrough.h"
#include "assembly/readers/png_reader.h"

#include <QByteArrayView>
#include <QColorSpace>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <span>

namespace quirefold {

namespace {

// The pixel data as one buffer: the mapped file's own bytes where it is
// one IDAT chunk, which the save then copies from the file as it copies a
// JPEG's; else joined.
buffer_owner zlib_data(const entry_data& entry, const png_pixels& pixels) {
  if (entry.mapping != nullptr && pixels.zlib.size() == 1) {
    return buffer_owner(mupdf_call([&](fz_context* ctx) {
      return fz_new_buffer_from_shared_data(ctx, pixels.zlib.front().data(), pixels.zlib_size);
    }));
  }
  buffer_owner zlib(
      mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, pixels.zlib_size + 1); }));
  for (const auto& part : pixels.zlib) {
    std::memcpy(zlib->data + zlib->len, part.data(), part.size());
    zlib->len += part.size();
  }
  return zlib;
}

// A PNG whose compressed pixels go into the PDF as they are, described to
// MuPDF as a Flate stream with the PNG predictor. The colour space and the
// resolution come from MuPDF's own reading of the file, so the page gets
// the same size as MuPDF's ordinary path gives it.
// With `checks`, its rows are checked there; else they were checked.
image_owner carried_image(entry_data& entry, const png_pixels& pixels, pixel_checks* checks) {
  fz_buffer* const file = entry.file.get();
  const image_owner info = new_image(file);
  buffer_owner zlib = zlib_data(entry, pixels);
  if (checks != nullptr) {
    // The check reads the data as one piece, held for it till it ends:
    // the document may let go of it sooner.
    png_pixels checked = pixels;
    checked.zlib = {std::span<const unsigned char>(zlib->data, zlib->len)};
    const std::uint64_t bytes = png_check_bytes(checked);
    checks->run([checked = std::move(checked)] { check_png_rows(checked); }, bytes,
                buffer_owner(fz_keep_buffer(mupdf_context(), zlib.get())));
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
// and resolution come from MuPDF's reading of the file, as in
// carried_image.
image_owner deep_image(fz_buffer* file) {
  const image_owner info = new_image(file);
  check_decodable_size(info.get());
  const png16_image decoded = decode_png16(std::span<const unsigned char>(file->data, file->len));
  int xres = 0;
  int yres = 0;
  fz_image_resolution(info.get(), &xres, &yres);
  return flate_image(decoded.width, decoded.height, 16, info->colorspace, xres, yres,
                     decoded.colour, decoded.alpha);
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

image_owner png_image(entry_data& entry, pixel_checks* checks) {
  fz_buffer* const file = entry.file.get();
  if (has_foreign_profile(file)) {
    if (image_owner converted = qt_decoded_image(file, true)) {
      return converted;
    }
  }
  const std::span<const unsigned char> bytes(file->data, file->len);
  if (const auto pixels = png_passthrough(bytes, checks == nullptr)) {
    return carried_image(entry, *pixels, checks);
  }
  if (is_sixteen_bit_png(bytes)) {
    return deep_image(file);
  }
  return new_image(file);
}

bool recognises(const entry_data& entry) { return entry.format == FZ_IMAGE_PNG; }

bool add_pages(entry_data& entry, entry_pages& pages) {
  const image_owner image = png_image(entry, pages.checks);
  pages.made_bytes += add_image(pages.doc, image.get(), entry.file->len, pages.layout);
  return true;
}

}  // namespace

extern const entry_kind png_kind{"PNG image", recognises, add_pages};

}  // namespace quirefold
