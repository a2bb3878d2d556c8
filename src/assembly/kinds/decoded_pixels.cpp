/*
 * Builds MuPDF images whose data is already compressed, so that a PDF can carry them as they are.
 * Pixels decoded by MuPDF or by Qt are split into plain colour and separate alpha, deflated, and
 * joined again as an image with a soft mask. Data that was compressed elsewhere skips the decoding
 * and is only wrapped with the parameters a reader needs to decode it.
 */
#include "assembly/kinds/decoded_pixels.h"

#include "assembly/readers/decoded_picture.h"
#include "assembly/readers/picture_memory.h"

#include <zlib.h>
#include <QCoreApplication>

#include <QColorSpace>
#include <QImage>

#include <cmath>

namespace quirefold {

buffer_owner deflated(const std::vector<unsigned char>& samples) {
  // The bound is zlib's worst case, so even samples that do not shrink fit. compress2 then
  // replaces `size` with the length really written.
  uLongf size = compressBound(static_cast<uLong>(samples.size()));
  buffer_owner zlib(mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, size); }));
  if (compress2(zlib->data, &size, samples.data(), static_cast<uLong>(samples.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    fail(QCoreApplication::translate("image", "cannot compress its pixels"));
  }
  // compress2 writes straight into the buffer's memory, which MuPDF does not notice; without this
  // the buffer would still count as empty.
  zlib->len = size;
  return zlib;
}

namespace {

image_owner flate_only(int width, int height, int bits, fz_colorspace* colorspace, int xres,
                       int yres, const std::vector<unsigned char>& samples, fz_image* mask) {
  buffer_owner zlib = deflated(samples);
  fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_malloc_struct(ctx, fz_compressed_buffer); });
  // The struct comes zeroed, so no predictor is set: the deflated rows are bare samples, without
  // filter bytes.
  compressed->params.type = FZ_IMAGE_FLATE;
  // From here the compressed struct owns the bytes, so `zlib` must not drop them as well.
  compressed->buffer = zlib.release();
  // The image takes over `compressed`.
  return image_owner(mupdf_call([&](fz_context* ctx) {
    return fz_new_image_from_compressed_buffer(ctx, width, height, bits, colorspace, xres, yres, 0,
                                               0, nullptr, nullptr, compressed, mask);
  }));
}

}  // namespace

image_owner flate_image(int width, int height, int bits, fz_colorspace* colorspace, int xres,
                        int yres, const std::vector<unsigned char>& colour,
                        const std::vector<unsigned char>& alpha) {
  image_owner mask;
  // The mask is built first because the colour image refers to it. That image keeps its own
  // reference, so the local owner may end with this function.
  if (!alpha.empty()) {
    mask = flate_only(width, height, bits, fz_device_gray(mupdf_context()), xres, yres, alpha,
                      nullptr);
  }
  return flate_only(width, height, bits, colorspace, xres, yres, colour, mask.get());
}

image_owner stored_image(const std::vector<unsigned char>& data, bool jpeg, int width, int height,
                         fz_colorspace* colorspace, int bits, fz_image* mask, int xres, int yres,
                         bool predicted) {
  buffer_owner bytes(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, data.data(), data.size());
  }));
  fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_malloc_struct(ctx, fz_compressed_buffer); });
  if (jpeg) {
    compressed->params.type = FZ_IMAGE_JPEG;
    // -1 states no colour transform, which leaves the choice to what the JPEG data itself says.
    compressed->params.u.jpeg.color_transform = -1;
  } else {
    compressed->params.type = FZ_IMAGE_FLATE;
    // Columns, colours and depth give the length of a row, which a decoder needs to undo the
    // predictors. With 15, each row starts with a PNG filter byte: 100 RGB pixels of 8 bits take
    // 301 bytes, against 300 with 1, which means no predictor.
    compressed->params.u.flate.columns = width;
    compressed->params.u.flate.colors = fz_colorspace_n(mupdf_context(), colorspace);
    compressed->params.u.flate.predictor = predicted ? 15 : 1;
    compressed->params.u.flate.bpc = bits;
  }
  compressed->buffer = bytes.release();
  // The image takes over `compressed`.
  return image_owner(mupdf_call([&](fz_context* c) {
    return fz_new_image_from_compressed_buffer(c, width, height, bits, colorspace, xres, yres, 0, 0,
                                               nullptr, nullptr, compressed, mask);
  }));
}

void check_decodable_size(fz_image* image) {
  check_pixel_count(static_cast<std::uint64_t>(image->w), static_cast<std::uint64_t>(image->h));
}

plain_pixels decode_plain(fz_image* image) {
  // Checked on the stated width and height, before any memory is claimed or pixels are decoded.
  check_decodable_size(image);
  // The run's own decoding (a picture reduced, one MuPDF decodes) counts
  // in the memory of the decoding ahead, where the run has one.
  claim_picture_memory(static_cast<std::uint64_t>(image->w), static_cast<std::uint64_t>(image->h));
  pixmap_owner pixels(mupdf_call([&](fz_context* ctx) {
    return fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
  }));
  fz_context* ctx = mupdf_context();
  const enum fz_colorspace_type type = fz_colorspace_type(ctx, pixels->colorspace);
  // Other colour spaces, such as Lab, have no place in plain_pixels and are converted to RGB; the
  // last argument keeps the alpha. The old pixmap lives until the conversion has returned.
  if (type != FZ_COLORSPACE_GRAY && type != FZ_COLORSPACE_RGB && type != FZ_COLORSPACE_CMYK) {
    pixels.reset(mupdf_call([&](fz_context* c) {
      return fz_convert_pixmap(c, pixels.get(), fz_device_rgb(c), nullptr, nullptr,
                               fz_default_color_params, 1);
    }));
  }
  // `n` counts alpha and spot colours too: an RGB pixmap with alpha has n = 4, which leaves 3.
  const int colours = pixels->n - pixels->alpha - pixels->s;
  plain_pixels plain;
  plain.width = pixels->w;
  plain.height = pixels->h;
  plain.colorspace = colours == 1   ? fz_device_gray(ctx)
                     : colours == 3 ? fz_device_rgb(ctx)
                                    : fz_device_cmyk(ctx);
  const auto count = static_cast<size_t>(pixels->w) * static_cast<size_t>(pixels->h);
  plain.colour.reserve(count * static_cast<size_t>(colours));
  if (pixels->alpha) {
    plain.alpha.reserve(count);
  }
  for (int y = 0; y < pixels->h; ++y) {
    // Rows are found by the stride, which may be longer than the pixels need.
    const unsigned char* row = pixels->samples + static_cast<ptrdiff_t>(y) * pixels->stride;
    for (int x = 0; x < pixels->w; ++x) {
      const unsigned char* pixel = row + x * pixels->n;
      if (pixels->alpha) {
        const unsigned char a = pixel[pixels->n - 1];
        plain.alpha.push_back(a);
        // MuPDF's pixmaps hold premultiplied colour; a PDF wants it plain.
        for (int c = 0; c < colours; ++c) {
          // Colour 64 at alpha 128 becomes 127.5, rounded to 128. Alpha 0 would divide by zero and
          // has no colour to recover, so it gives 0; the cap holds a colour above its alpha at
          // 255.
          plain.colour.push_back(a == 0 ? 0
                                        : static_cast<unsigned char>(
                                              std::lround(std::min(255.0, pixel[c] * 255.0 / a))));
        }
      } else {
        plain.colour.insert(plain.colour.end(), pixel, pixel + colours);
      }
    }
  }
  return plain;
}

image_owner decoded_image(fz_image* image) {
  const plain_pixels plain = decode_plain(image);
  image_owner stored = flate_image(plain.width, plain.height, 8, plain.colorspace, image->xres,
                                   image->yres, plain.colour, plain.alpha);
  // MuPDF decodes the pixels unturned, so the orientation must go along or the picture would be
  // shown as it lies in the file.
  stored->orientation = image->orientation;
  return stored;
}

image_owner qt_decoded_image(fz_buffer* file, bool to_srgb) {
  QImage image = QImage::fromData(file->data, static_cast<int>(file->len));
  if (image.isNull()) {
    return nullptr;
  }
  if (to_srgb && image.colorSpace().isValid()) {
    image.convertToColorSpace(QColorSpace::SRgb);
  }
  // Asked after the conversion to sRGB, so that it judges the final colours. Qt looks at the
  // pixels of 24-bit and 32-bit images, so a colour file holding only greys is stored with one
  // component.
  const bool grey = image.isGrayscale();
  const bool has_alpha = image.hasAlphaChannel();
  const int colours = grey ? 1 : 3;
  image = image.convertToFormat(has_alpha ? QImage::Format_RGBA8888
                                : grey    ? QImage::Format_Grayscale8
                                          : QImage::Format_RGB888);
  // Bytes from pixel to pixel, not the components kept: a grey picture with alpha is read as RGBA,
  // 4 bytes apart, and only its first byte is taken as colour, since red, green and blue are
  // equal.
  const int step = has_alpha ? 4 : colours;
  std::vector<unsigned char> samples;
  std::vector<unsigned char> alpha;
  samples.reserve(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()) *
                  static_cast<size_t>(colours));
  for (int y = 0; y < image.height(); ++y) {
    // Qt pads rows to 4 bytes (5 RGB pixels take 16, not 15), so each row is asked for by number.
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      const uchar* pixel = row + x * step;
      samples.insert(samples.end(), pixel, pixel + colours);
      if (has_alpha) {
        alpha.push_back(pixel[3]);
      }
    }
  }
  const auto dpi = [](int dots_per_metre) {
    // Qt holds dots per metre as whole numbers, so 300 dpi is stored as 11811, which gives
    // 299.9994; cutting instead of rounding would make it 299.
    return static_cast<int>(std::lround(dots_per_metre * 0.0254));
  };
  const int xres = dpi(image.dotsPerMeterX());
  const int yres = dpi(image.dotsPerMeterY());
  fz_context* ctx = mupdf_context();
  return flate_image(image.width(), image.height(), 8,
                     grey ? fz_device_gray(ctx) : fz_device_rgb(ctx), xres, yres, samples, alpha);
}

}  // namespace quirefold
