#include "assembly/kinds/picture_reduction.h"

#include "assembly/encoding/jpeg_encoding.h"
#include "assembly/encoding/picture_storage.h"
#include "assembly/kinds/decoded_pixels.h"
#include "assembly/readers/picture_resampling.h"

#include <algorithm>

namespace quirefold {

namespace {

constexpr float points_per_inch = 72.0f;

// How a picture is stored now, which decides how its reduced pixels are.
struct reduced_source {
  bool lossy = false;      // JPEG data, as JPEGs and lossy WebP, HEIF ... are stored
  size_t stored_size = 0;  // its data as stored now; 0 where MuPDF would store it
};

reduced_source source_of(fz_image* image) {
  const fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image); });
  if (compressed == nullptr || compressed->buffer == nullptr) {
    return {};
  }
  const int type = compressed->params.type;
  if (type != FZ_IMAGE_JPEG && type != FZ_IMAGE_FLATE) {
    return {};
  }
  return {type == FZ_IMAGE_JPEG, compressed->buffer->len};
}

// The colour space the reduced picture keeps: the image's own where its
// samples are those decoded (an ICC profile stays), else the decoded one.
fz_colorspace* kept_space(fz_image* image, const plain_pixels& plain) {
  fz_context* ctx = mupdf_context();
  fz_colorspace* own = image->colorspace;
  if (own != nullptr && fz_colorspace_n(ctx, own) == fz_colorspace_n(ctx, plain.colorspace) &&
      fz_colorspace_type(ctx, own) == fz_colorspace_type(ctx, plain.colorspace)) {
    return own;
  }
  return plain.colorspace;
}

std::vector<unsigned char> flate_samples(const std::vector<unsigned char>& samples, int width,
                                         int channels) {
  const auto step = static_cast<size_t>(channels);
  return deflate_rows(samples, static_cast<size_t>(width) * step, step);
}

}  // namespace

size_t stored_bytes(fz_image* image) {
  if (image == nullptr) {
    return 0;
  }
  const fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image); });
  const size_t own =
      compressed != nullptr && compressed->buffer != nullptr ? compressed->buffer->len : 0;
  return own + stored_bytes(image->mask);
}

image_owner reduced_image(fz_image* image, float drawn_width, float drawn_height,
                          const picture_reduction& reduction) {
  if (reduction.is_default()) {
    return nullptr;
  }
  const pixel_size source{image->w, image->h};
  pixel_size target = source;
  if (reduction.max_dpi) {
    target = reduced_size(source, drawn_width / points_per_inch, drawn_height / points_per_inch,
                          *reduction.max_dpi);
  }
  const bool resized = target != source;
  if (!resized && !reduction.jpeg_quality) {
    return nullptr;
  }
  const reduced_source was = source_of(image);
  plain_pixels plain = decode_plain(image);
  const int colours = fz_colorspace_n(mupdf_context(), plain.colorspace);
  // libjpeg is given grey or RGB only; CMYK stays Flate.
  const bool jpeg_able = colours == 1 || colours == 3;
  if (!resized && !jpeg_able) {
    return nullptr;
  }
  std::vector<unsigned char> alpha = std::move(plain.alpha);
  // Opaque throughout (a decoder's alpha that says nothing): no mask, as
  // MuPDF's writer makes none.
  if (std::all_of(alpha.begin(), alpha.end(), [](unsigned char a) { return a == 0xff; })) {
    alpha.clear();
  }
  pixel_size alpha_size{plain.width, plain.height};
  if (image->mask != nullptr && alpha.empty()) {
    plain_pixels mask = decode_plain(image->mask);
    alpha = std::move(mask.colour);
    alpha_size = {mask.width, mask.height};
  }
  std::vector<unsigned char> colour = std::move(plain.colour);
  if (resized) {
    const bool linear = colours != 4;  // CMYK is ink, not light
    colour = area_average(colour, {plain.width, plain.height}, colours, target, linear);
    if (!alpha.empty()) {
      alpha = area_average(alpha, alpha_size, 1, target, false);
      alpha_size = target;
    }
  }
  std::vector<unsigned char> stored;
  bool jpeg = false;
  if (jpeg_able && reduction.jpeg_quality) {
    stored =
        encode_jpeg(colour, target.width, target.height, colours, *reduction.jpeg_quality, true);
    jpeg = true;
    if (!resized) {
      // Only where that is smaller than the data stored now, or than the
      // exact pixels MuPDF's writer would deflate.
      const size_t now = was.stored_size != 0 ? was.stored_size
                                              : flate_samples(colour, target.width, colours).size();
      if (stored.size() >= now) {
        return nullptr;
      }
    }
  } else if (jpeg_able && was.lossy) {
    stored = faithful_jpeg(colour, target.width, target.height, colours);
    jpeg = true;
  } else {
    stored = flate_samples(colour, target.width, colours);
  }
  image_owner mask;
  if (!resized && image->mask != nullptr) {
    // Its soft mask as it is stored, untouched.
    mask.reset(fz_keep_image(mupdf_context(), image->mask));
  } else if (!alpha.empty()) {
    mask = stored_image(flate_samples(alpha, alpha_size.width, 1), false, alpha_size.width,
                        alpha_size.height, fz_device_gray(mupdf_context()), 8, nullptr);
  }
  image_owner reduced = stored_image(stored, jpeg, target.width, target.height,
                                     kept_space(image, plain), 8, mask.get());
  reduced->orientation = image->orientation;
  return reduced;
}

}  // namespace quirefold
