/*
 * Decodes the primary picture of a HEIF file into interleaved RGB, with any alpha split off into a
 * buffer of its own. decode_heif opens a context on the caller's bytes, checks the stated size,
 * reads the colour from the file, decodes, and then copies row by row into a decoded_picture. Each
 * libheif result passes through `check`, which throws, so the raw pointers libheif hands out go
 * into owners at once and are freed on every way out. The orientation field stays 0, since the
 * pixels come out already turned.
 */
#include "assembly/readers/heif_reader.h"

#include "assembly/base/failure.h"

#include <libheif/heif.h>
#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>

namespace quirefold {

namespace {

void check(const heif_error& error) {
  if (error.code == heif_error_Ok) {
    return;
  }
  // Missing data gets a message of its own, so that a cut-off file can be told from one libheif
  // cannot decode for other reasons.
  if (error.subcode == heif_suberror_End_of_data) {
    fail(QCoreApplication::translate("picture", "truncated: the picture data ends early"));
  }
  fail(QCoreApplication::translate("picture", "libheif cannot decode it: %1")
           .arg(QString::fromUtf8(error.message)));
}

// One deleter for all libheif types: the overload follows from the pointer's type, so an owner
// cannot call the wrong free function.
struct heif_deleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
  void operator()(heif_image* image) const { heif_image_release(image); }
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
template <typename T>
using heif_owner = std::unique_ptr<T, heif_deleter>;

// The colour the file states: a profile, else code points. Read from the
// file's boxes, or else from the decoded picture, which has what the coded
// stream says (HEVC's own colour description).
template <typename Source>
void read_colour(const Source* source, decoded_picture& picture) {
  // Settled at compile time, because the handle and the image have separate libheif functions: the
  // branch for the other type is dropped and need not compile.
  constexpr bool from_handle = std::is_same_v<Source, heif_image_handle>;
  const auto type = [&] {
    if constexpr (from_handle) {
      return heif_image_handle_get_color_profile_type(source);
    } else {
      return heif_image_get_color_profile_type(source);
    }
  }();
  switch (type) {
    case heif_color_profile_type_rICC:
    case heif_color_profile_type_prof:
      // The buffer gets its full size first, as libheif writes the profile straight into it.
      if constexpr (from_handle) {
        picture.icc.resize(heif_image_handle_get_raw_color_profile_size(source));
        check(heif_image_handle_get_raw_color_profile(source, picture.icc.data()));
      } else {
        picture.icc.resize(heif_image_get_raw_color_profile_size(source));
        check(heif_image_get_raw_color_profile(source, picture.icc.data()));
      }
      break;
    case heif_color_profile_type_nclx: {
      heif_color_profile_nclx* raw = nullptr;
      if constexpr (from_handle) {
        check(heif_image_handle_get_nclx_color_profile(source, &raw));
      } else {
        check(heif_image_get_nclx_color_profile(source, &raw));
      }
      // libheif allocates this struct for the caller, so it is owned here and freed once its
      // fields are copied.
      const heif_owner<heif_color_profile_nclx> nclx(raw);
      picture.coded.primaries = nclx->color_primaries;
      picture.coded.transfer = nclx->transfer_characteristics;
      // Colour coded as RGB itself (an identity matrix), as lossless AVIF
      // and HEIF are: the decoded pixels are the picture's own.
      picture.lossless = nclx->matrix_coefficients == heif_matrix_coefficients_RGB_GBR;
      break;
    }
    default:
      break;
  }
}

}  // namespace

bool is_heif(std::span<const unsigned char> file) {
  // A box starts with a four-byte length and then its type, so "ftyp" stands at offset 4; 12 bytes
  // also take in the main brand.
  if (file.size() < 12 || std::memcmp(file.data() + 4, "ftyp", 4) != 0) {
    return false;
  }
  // The cap also keeps the length within an int, however large the file is.
  const int length = static_cast<int>(std::min<size_t>(file.size(), 1024));  // the ftyp box
  return heif_check_filetype(file.data(), length) != heif_filetype_no;
}

decoded_picture decode_heif(std::span<const unsigned char> file) {
  if (file.size() > INT_MAX) {
    fail(QCoreApplication::translate("picture", "libheif cannot decode it: %1")
             .arg(QStringLiteral("> 2 GiB")));
  }
  const heif_owner<heif_context> context(heif_context_alloc());
  // No side longer than PDF readers draw: anything larger is refused
  // before its tiles are decoded.
  heif_context_set_maximum_image_size_limit(context.get(), 1 << 16);
  // The context keeps pointing into `file`, whose bytes must stay in place until the decoding is
  // done. Nothing in the returned picture refers to them.
  check(
      heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr));
  heif_image_handle* raw_handle = nullptr;
  check(heif_context_get_primary_image_handle(context.get(), &raw_handle));
  const heif_owner<heif_image_handle> handle(raw_handle);

  decoded_picture picture;
  // The side limit alone would let 65536 × 65536 through; this bounds the area too, before any
  // pixels are decoded. A negative size would turn into a huge unsigned one and be refused as
  // well.
  check_picture_size(static_cast<unsigned>(heif_image_handle_get_width(handle.get())),
                     static_cast<unsigned>(heif_image_handle_get_height(handle.get())));
  read_colour(handle.get(), picture);
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const int luma_bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const bool deep = luma_bits > 8;
  // Big-endian pairs for deep pictures match the sample order of decoded_picture, and interleaving
  // leaves a single plane to copy.
  const heif_chroma chroma =
      deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_BE : heif_chroma_interleaved_RRGGBB_BE)
           : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  const heif_owner<heif_decoding_options> options(heif_decoding_options_alloc());
  // Makes libheif report invalid input as an error instead of returning a picture with mere
  // warnings.
  options->strict_decoding = 1;
  heif_image* raw_image = nullptr;
  check(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, chroma, options.get()));
  const heif_owner<heif_image> image(raw_image);
  // Only where the file states no colour at all: a profile or code points from its boxes are never
  // overwritten by those of the stream.
  if (heif_image_handle_get_color_profile_type(handle.get()) ==
      heif_color_profile_type_not_present) {
    read_colour(image.get(), picture);
  }

  // The size after rotation and clean aperture, as decoded.
  picture.width = heif_image_get_width(image.get(), heif_channel_interleaved);
  picture.height = heif_image_get_height(image.get(), heif_channel_interleaved);
  // The buffers below are sized from these numbers, not from the handle's, so they are checked in
  // their turn.
  check_picture_size(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
  const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  picture.depth = deep ? bits : 8;
  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // libheif gives no error of its own here, so one is made up to leave through `check` like the
  // others.
  if (plane == nullptr) {
    check({heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "no pixels"});
  }
  const size_t sample = deep ? 2 : 1;
  const size_t channels = alpha ? 4 : 3;
  const auto width = static_cast<size_t>(picture.width);
  const auto height = static_cast<size_t>(picture.height);
  // Three colour samples a pixel, whether or not there is alpha: 4000 × 3000 at 10 bits takes
  // 72,000,000 bytes, and its alpha 24,000,000 more.
  picture.colour.resize(width * height * 3 * sample);
  if (alpha) {
    picture.alpha.resize(width * height * sample);
  }
  // The largest sample value: 1023 at 10 bits, 4095 at 12.
  const unsigned max = (1u << bits) - 1;
  // Samples of 10 or 12 bits, scaled to 16 as a PDF reads them, so that
  // scaling back gives each value again.
  const auto put = [&](unsigned char* to, const uint8_t* from) {
    if (!deep) {
      *to = *from;
      return;
    }
    const unsigned value = (unsigned{from[0]} << 8 | from[1]) & max;
    // Adding half of `max` rounds to the nearest: 512 of 1023 becomes 32800, stored as 0x80 0x20,
    // and 1023 becomes 65535. Even 16-bit samples keep the product and the addend within 32 bits.
    const unsigned scaled = (value * 65535u + max / 2) / max;
    to[0] = static_cast<unsigned char>(scaled >> 8);
    to[1] = static_cast<unsigned char>(scaled);
  };
  for (size_t y = 0; y < height; ++y) {
    // Rows of the plane lie `stride` bytes apart, which may be more than the pixels fill, while
    // the output rows are packed.
    const uint8_t* row = plane + y * static_cast<size_t>(stride);
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* pixel = row + x * channels * sample;
      // Source and output step differently when there is alpha: at 8 bits and a width of 10, pixel
      // 2 of row 1 is read 8 bytes into its row and written at colour index 36 and alpha index 12.
      unsigned char* colour = &picture.colour[(y * width + x) * 3 * sample];
      for (size_t c = 0; c < 3; ++c) {
        put(colour + c * sample, pixel + c * sample);
      }
      if (alpha) {
        put(&picture.alpha[(y * width + x) * sample], pixel + 3 * sample);
      }
    }
  }
  return picture;
}

}  // namespace quirefold
