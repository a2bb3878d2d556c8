#include "assembly/readers/avif_reader.h"

#include "assembly/base/failure.h"
#include "assembly/readers/decode_limit.h"
#include "assembly/readers/exif_resolution.h"
#include "assembly/readers/iso_boxes.h"

#include <avif/avif.h>
#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace quirefold {

namespace {

struct avif_deleter {
  void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
  void operator()(avifImage* image) const { avifImageDestroy(image); }
};
template <typename T>
using avif_owner = std::unique_ptr<T, avif_deleter>;

void check(avifResult result, const avifDecoder* decoder) {
  if (result == AVIF_RESULT_OK) {
    return;
  }
  if (result == AVIF_RESULT_TRUNCATED_DATA) {
    fail(QCoreApplication::translate("picture", "truncated: the picture data ends early"));
  }
  // The diagnostic names the box or the item at fault; the result alone
  // where libavif gives none.
  const char* said = decoder != nullptr && decoder->diag.error[0] != '\0'
                         ? decoder->diag.error
                         : avifResultToString(result);
  fail(QCoreApplication::translate("picture", "libavif cannot decode it: %1")
           .arg(QString::fromUtf8(said)));
}

// The EXIF orientation that the rotation ('irot', anticlockwise) and then
// the mirroring ('imir') of an AVIF amount to.
int orientation_of(const avifImage* image) {
  const bool turned = (image->transformFlags & AVIF_TRANSFORM_IROT) != 0;
  const bool mirrored = (image->transformFlags & AVIF_TRANSFORM_IMIR) != 0;
  const int quarters = turned ? image->irot.angle & 3 : 0;
  if (!mirrored) {
    static constexpr int turns[] = {1, 8, 3, 6};
    return turns[quarters];
  }
  // Mode 0 exchanges top and bottom (EXIF's 4), mode 1 left and right (2).
  static constexpr int top_bottom[] = {4, 5, 2, 7};
  static constexpr int left_right[] = {2, 7, 4, 5};
  return image->imir.mode == 0 ? top_bottom[quarters] : left_right[quarters];
}

// The EXIF block from its TIFF header: libavif 0.11 hands the item on as
// stored, after the offset to that header which HEIF puts first.
std::span<const unsigned char> tiff_exif(const avifRWData& exif) {
  const std::span<const unsigned char> block(exif.data, exif.size);
  if (block.size() < 4 || std::memcmp(block.data(), "II", 2) == 0 ||
      std::memcmp(block.data(), "MM", 2) == 0) {
    return block;
  }
  const std::uint64_t offset = iso::big_endian(block, 0, 4);
  return offset > block.size() - 4 ? std::span<const unsigned char>{} : block.subspan(4 + offset);
}

}  // namespace

bool is_avif(std::span<const unsigned char> file) {
  if (file.size() < 16 || std::memcmp(file.data() + 4, "ftyp", 4) != 0) {
    return false;
  }
  // The major brand, then the compatible ones after the minor version.
  const std::size_t size = std::min<std::size_t>(iso::big_endian(file, 0, 4), file.size());
  for (std::size_t at = 8; at + 4 <= size; at += at == 8 ? 8 : 4) {
    const std::string_view brand(reinterpret_cast<const char*>(file.data()) + at, 4);
    if (brand == "avif" || brand == "avis") {
      return true;
    }
  }
  return false;
}

decoded_picture decode_avif(std::span<const unsigned char> file) {
  const avif_owner<avifDecoder> decoder(avifDecoderCreate());
  if (!decoder) {
    fail(QCoreApplication::translate("picture", "there is not enough memory to decode it"));
  }
  // One thread: the run decodes pictures side by side.
  decoder->maxThreads = 1;
  decoder->codecChoice = AVIF_CODEC_CHOICE_DAV1D;
  decoder->imageSizeLimit = max_decoded_pixels;
  // No side longer than PDF readers draw, as for HEIF.
  decoder->imageDimensionLimit = 1 << 16;
  decoder->ignoreXMP = AVIF_TRUE;
  // Files of libheif 1.11 have no 'pixi', and those of older cavif no size
  // of their alpha; libheif and players read both.
  decoder->strictFlags = AVIF_STRICT_CLAP_VALID;
  check(avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()), decoder.get());
  check(avifDecoderParse(decoder.get()), decoder.get());
  // The size the container states, before any frame is decoded.
  const std::uint32_t stated_width = decoder->image->width;
  const std::uint32_t stated_height = decoder->image->height;
  check_picture_size(stated_width, stated_height);
  // A sequence's first frame, as players show it before they play.
  check(avifDecoderNextImage(decoder.get()), decoder.get());
  const avifImage* image = decoder->image;
  if (image->width != stated_width || image->height != stated_height) {
    // The coded frame's own size, which dav1d has kept within the limits.
    check_picture_size(image->width, image->height);
  }

  decoded_picture picture;
  if (image->icc.size > 0) {
    picture.icc.assign(image->icc.data, image->icc.data + image->icc.size);
  } else {
    picture.coded.primaries = image->colorPrimaries;
    picture.coded.transfer = image->transferCharacteristics;
  }
  const std::span<const unsigned char> exif = tiff_exif(image->exif);
  const exif_resolution resolution = read_exif_resolution(exif);
  picture.xres = resolution.x;
  picture.yres = resolution.y;
  picture.orientation = orientation_of(image);

  // The clean aperture, a view into the decoded planes.
  avifCropRect crop{0, 0, image->width, image->height};
  if ((image->transformFlags & AVIF_TRANSFORM_CLAP) != 0 &&
      !avifCropRectConvertCleanApertureBox(&crop, &image->clap, image->width, image->height,
                                           image->yuvFormat, &decoder->diag)) {
    check(AVIF_RESULT_BMFF_PARSE_FAILED, decoder.get());
  }
  const avif_owner<avifImage> view(avifImageCreateEmpty());
  if (!view) {
    check(AVIF_RESULT_OUT_OF_MEMORY, nullptr);
  }
  check(avifImageSetViewRect(view.get(), image, &crop), decoder.get());
  picture.width = static_cast<int>(view->width);
  picture.height = static_cast<int>(view->height);

  const bool alpha = view->alphaPlane != nullptr;
  const bool grey = view->yuvFormat == AVIF_PIXEL_FORMAT_YUV400;
  const bool deep = view->depth > 8;
  picture.depth = deep ? static_cast<int>(view->depth) : 8;
  picture.colours = grey ? 1 : 3;
  // The matrix says nothing of grey's coding.
  picture.lossless = !grey && view->matrixCoefficients == AVIF_MATRIX_COEFFICIENTS_IDENTITY;

  // Full-range samples at the coded depth, as avifdec writes them: grey
  // stretched from limited range, alpha not premultiplied.
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, view.get());
  rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.alphaPremultiplied = AVIF_FALSE;
  // libavif's own conversion, chroma upsampled bilinearly, not libyuv's
  // (which Debian's build uses and the Windows build has not): the same
  // pixels, and the same PDF, on both.
  rgb.avoidLibYUV = AVIF_TRUE;
  rgb.chromaUpsampling = AVIF_CHROMA_UPSAMPLING_BILINEAR;
  const std::size_t channels = alpha ? 4 : 3;
  const std::size_t sample = deep ? 2 : 1;
  const auto width = static_cast<std::size_t>(picture.width);
  const auto height = static_cast<std::size_t>(picture.height);
  std::vector<unsigned char> pixels(width * height * channels * sample);
  rgb.pixels = pixels.data();
  rgb.rowBytes = static_cast<std::uint32_t>(width * channels * sample);
  check(avifImageYUVToRGB(view.get(), &rgb), nullptr);

  const std::size_t colours = static_cast<std::size_t>(picture.colours);
  picture.colour.resize(width * height * colours * sample);
  if (alpha) {
    picture.alpha.resize(width * height * sample);
  }
  // Samples of 10 or 12 bits scaled to 16 as a PDF reads them, so that
  // scaling back gives each value again.
  const unsigned max = (1u << view->depth) - 1;
  const auto put = [&](unsigned char* to, const unsigned char* from) {
    if (!deep) {
      *to = *from;
      return;
    }
    std::uint16_t coded = 0;
    std::memcpy(&coded, from, 2);
    const unsigned scaled = (std::min<unsigned>(coded, max) * 65535u + max / 2) / max;
    to[0] = static_cast<unsigned char>(scaled >> 8);
    to[1] = static_cast<unsigned char>(scaled);
  };
  for (std::size_t at = 0; at < width * height; ++at) {
    const unsigned char* pixel = &pixels[at * channels * sample];
    for (std::size_t c = 0; c < colours; ++c) {
      put(&picture.colour[(at * colours + c) * sample], pixel + c * sample);
    }
    if (alpha) {
      put(&picture.alpha[at * sample], pixel + 3 * sample);
    }
  }
  return picture;
}

}  // namespace quirefold
