#include "assembly/readers/jxl_reader.h"

#include "assembly/base/failure.h"
#include "assembly/readers/exif_resolution.h"
#include "assembly/readers/iso_boxes.h"

#include <jxl/decode.h>
#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace quirefold {

namespace {

// libjxl says no more than that it failed.
[[noreturn]] void fail_decoder() {
  fail(QCoreApplication::translate("picture", "libjxl finds its data damaged"));
}

struct decoder_deleter {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

// Whether the pixels as decoded are sRGB, which a PDF's device colour
// spaces show without a profile.
bool is_srgb(const JxlColorEncoding& encoding) {
  return encoding.white_point == JXL_WHITE_POINT_D65 &&
         encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
         (encoding.color_space == JXL_COLOR_SPACE_GRAY ||
          (encoding.color_space == JXL_COLOR_SPACE_RGB &&
           encoding.primaries == JXL_PRIMARIES_SRGB));
}

// Lossy JPEG XL codes its colour in a space of its own (XYB), which libjxl
// would otherwise give as linear light: asked for in the colour space the
// file states by code points (else sRGB), with the sRGB curve where that
// is linear or for high dynamic range, since linear-light samples band in
// 8 bits.
void prefer_perceptual_samples(JxlDecoder* decoder, bool grey) {
  JxlColorEncoding wanted{};
  if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                         &wanted) != JXL_DEC_SUCCESS ||
      wanted.color_space == JXL_COLOR_SPACE_XYB || wanted.color_space == JXL_COLOR_SPACE_UNKNOWN) {
    wanted = JxlColorEncoding{};
    wanted.white_point = JXL_WHITE_POINT_D65;
    wanted.primaries = JXL_PRIMARIES_SRGB;
    wanted.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
  }
  wanted.color_space = grey ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
  if (wanted.transfer_function != JXL_TRANSFER_FUNCTION_SRGB &&
      wanted.transfer_function != JXL_TRANSFER_FUNCTION_709 &&
      wanted.transfer_function != JXL_TRANSFER_FUNCTION_GAMMA) {
    wanted.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
  }
  if (JxlDecoderSetPreferredColorProfile(decoder, &wanted) != JXL_DEC_SUCCESS) {
    fail_decoder();
  }
}

// The EXIF block of a container's Exif box, without the offset to its TIFF
// header that the box puts first; empty where there is none.
std::span<const unsigned char> container_exif(std::span<const unsigned char> file) {
  const iso::bytes box = iso::boxes(file).find("Exif");
  if (!iso::has(box, 0, 4)) {
    return {};
  }
  const std::uint64_t offset = iso::big_endian(box, 0, 4);
  return offset > box.size() - 4 ? iso::bytes{} : box.subspan(4 + offset);
}

// Leaves the profile empty for sRGB and where libjxl offers none, so a filled one means that the
// samples need it. Colour that libjxl cannot describe by its own encoding fails the first query
// and goes on to the ICC one.
void read_colour(JxlDecoder* decoder, decoded_picture& picture) {
  JxlColorEncoding encoding;
  if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                         &encoding) == JXL_DEC_SUCCESS &&
      is_srgb(encoding)) {
    return;
  }
  size_t size = 0;
  if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
      JXL_DEC_SUCCESS) {
    return;
  }
  picture.icc.resize(size);
  // Once a size has been given, failing to deliver the profile is an error, unlike having none.
  if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                     picture.icc.data(), size) != JXL_DEC_SUCCESS) {
    fail_decoder();
  }
}

}  // namespace

bool is_jxl(std::span<const unsigned char> file) {
  const JxlSignature signature = JxlSignatureCheck(file.data(), file.size());
  // Too few bytes to tell counts as no match, just like a wrong signature.
  return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

decoded_picture decode_jxl(std::span<const unsigned char> file) {
  const std::unique_ptr<JxlDecoder, decoder_deleter> owner(JxlDecoderCreate(nullptr));
  JxlDecoder* const decoder = owner.get();
  if (decoder == nullptr ||
      JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                             JXL_DEC_JPEG_RECONSTRUCTION | JXL_DEC_FULL_IMAGE) !=
          JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(decoder, file.data(), file.size()) != JXL_DEC_SUCCESS) {
    fail_decoder();
  }
  // The input is left open: libjxl prints a note of its own where closed
  // input ends early, and asks for more input, all of it given, instead.

  decoded_picture picture;
  const exif_resolution resolution = read_exif_resolution(container_exif(file));
  picture.xres = resolution.x;
  picture.yres = resolution.y;
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_BIG_ENDIAN, 0};
  size_t jpeg_written = 0;
  // A frame of a JPEG rebuilt in pieces: the buffer grows as it asks.
  const auto give_jpeg_buffer = [&] {
    if (picture.jpeg.size() - jpeg_written < (size_t{1} << 16)) {
      picture.jpeg.resize(std::max<size_t>(picture.jpeg.size() * 2, size_t{1} << 20));
    }
    if (JxlDecoderSetJPEGBuffer(decoder, picture.jpeg.data() + jpeg_written,
                                picture.jpeg.size() - jpeg_written) != JXL_DEC_SUCCESS) {
      fail_decoder();
    }
  };
  std::vector<unsigned char> pixels;
  // The first frame is the page.
  bool decoded = false;
  while (!decoded) {
    switch (JxlDecoderProcessInput(decoder)) {
      case JXL_DEC_ERROR:
        fail_decoder();
      case JXL_DEC_NEED_MORE_INPUT:  // all of it was given
        fail(QCoreApplication::translate("picture", "truncated: the picture data ends early"));
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS) {
          fail_decoder();
        }
        // The size as shown, after the orientation libjxl applies.
        const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
        picture.width = static_cast<int>(turned ? info.ysize : info.xsize);
        picture.height = static_cast<int>(turned ? info.xsize : info.ysize);
        check_picture_size(turned ? info.ysize : info.xsize, turned ? info.xsize : info.ysize);
        picture.colours = info.num_color_channels == 1 ? 1 : 3;
        picture.depth = info.bits_per_sample > 8 ? static_cast<int>(info.bits_per_sample) : 8;
        // Kept as coded only where the colour is: lossy JPEG XL codes it
        // in its own colour space (XYB).
        picture.lossless = info.uses_original_profile == JXL_TRUE;
        format.num_channels = static_cast<uint32_t>(picture.colours) + (info.alpha_bits > 0);
        format.data_type = picture.depth > 8 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8;
        break;
      }
      case JXL_DEC_COLOR_ENCODING:
        if (!picture.lossless) {
          prefer_perceptual_samples(decoder, picture.colours == 1);
        }
        read_colour(decoder, picture);
        break;
      case JXL_DEC_JPEG_RECONSTRUCTION:
        give_jpeg_buffer();
        break;
      case JXL_DEC_JPEG_NEED_MORE_OUTPUT:
        jpeg_written = picture.jpeg.size() - JxlDecoderReleaseJPEGBuffer(decoder);
        give_jpeg_buffer();
        break;
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        size_t size = 0;
        if (JxlDecoderImageOutBufferSize(decoder, &format, &size) != JXL_DEC_SUCCESS) {
          fail_decoder();
        }
        pixels.resize(size);
        if (JxlDecoderSetImageOutBuffer(decoder, &format, pixels.data(), size) != JXL_DEC_SUCCESS) {
          fail_decoder();
        }
        break;
      }
      case JXL_DEC_FULL_IMAGE:
      case JXL_DEC_SUCCESS:
        decoded = true;
        break;
      default:
        break;
    }
  }
  if (!picture.jpeg.empty()) {
    picture.jpeg.resize(picture.jpeg.size() - JxlDecoderReleaseJPEGBuffer(decoder));
    return picture;
  }
  if (pixels.empty()) {
    fail_decoder();
  }
  const size_t sample = picture.sample_size();
  const size_t channels = format.num_channels;
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  const auto colours = static_cast<size_t>(picture.colours);
  if (channels == colours) {
    picture.colour = std::move(pixels);
    return picture;
  }
  picture.colour.resize(count * colours * sample);
  picture.alpha.resize(count * sample);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* pixel = &pixels[i * channels * sample];
    std::copy_n(pixel, colours * sample, &picture.colour[i * colours * sample]);
    std::copy_n(pixel + colours * sample, sample, &picture.alpha[i * sample]);
  }
  return picture;
}

}  // namespace quirefold
