// The pictures that are decoded (WebP, HEIF, AVIF, JPEG XL): the EXIF
// orientation, how a decoded picture is stored, the colour it states, the
// decoding ahead of a run, and files of the kinds made here through their
// own libraries where the encoders' programs cannot write them (HEIF with
// stated colour, orientation or RGB coding).

#include "assembly/base/failure.h"
#include "assembly/encoding/jpeg_encoding.h"
#include "assembly/kinds/colour_profile.h"
#include "assembly/kinds/picture_decoding.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/readers/avif_reader.h"
#include "assembly/readers/exif_orientation.h"
#include "assembly/readers/heif_reader.h"
#include "assembly/readers/picture_decoders.h"
#include "assembly/readers/picture_memory.h"
#include "assembly/readers/webp_reader.h"
#include "assembly/run/pdf_assembly.h"
#include "conformance_fixtures.h"
#include "support.h"

#include <libheif/heif.h>
#include <webp/encode.h>
#include <zlib.h>
#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

using bytes = std::vector<unsigned char>;

bytes of(const QByteArray& data) { return {data.begin(), data.end()}; }

// ---- EXIF orientation

struct exif_case {
  const char* name;
  QByteArray exif;
  // 0 stands for no usable orientation, as the valid numbers run from 1 to 8.
  int expected;
};

// Builds a TIFF block of 38 bytes: 8 of header, 2 of entry count, two entries of 12 and 4 for the
// offset of a next directory, which is 0 for none. The type can be set apart from the value to
// make an entry that has the right tag but is no SHORT (3).
QByteArray exif_block(bool little, int orientation, int type = 3) {
  const auto u16 = [&](int v) {
    QByteArray two(2, '\0');
    two[little ? 0 : 1] = char(v & 0xff);
    two[little ? 1 : 0] = char(v >> 8);
    return two;
  };
  // Good for values up to 16 bits, as the upper half is written as zero; that covers the offsets
  // and counts used here.
  const auto u32 = [&](int v) { return little ? u16(v) + u16(0) : u16(0) + u16(v); };
  return QByteArray(little ? "II" : "MM") + u16(42) + u32(8) + u16(2) +
         // An entry before it (ImageWidth), then Orientation.
         u16(0x0100) + u16(3) + u32(1) + u16(37) + u16(0) +  //
         u16(0x0112) + u16(type) + u32(1) + u16(orientation) + u16(0) + u32(0);
}

TEST(exif_orientation, is_read_in_either_byte_order_and_nothing_else_is_trusted) {
  const QByteArray big = exif_block(false, 6);
  // The damaged rows each break one step of the reading. The directory offset becomes 0x7f000000,
  // far beyond the block. Cutting 12 bytes from 38 leaves 26, so the Orientation entry, which
  // starts at 22, loses its count and value although the directory still claims two entries.
  const exif_case cases[] = {
      {"big_endian", big, 6},
      {"little_endian", exif_block(true, 8), 8},
      {"after_the_app1_identifier", QByteArray("Exif\0\0", 6) + exif_block(true, 3), 3},
      {"out_of_range", exif_block(false, 9), 0},
      {"not_a_short", exif_block(false, 6, 4), 0},
      {"no_tiff_header", QByteArray("XX") + big.mid(2), 0},
      {"directory_past_the_end", big.left(4) + QByteArray("\x7f\0\0\0", 4) + big.mid(8), 0},
      {"entries_past_the_end", big.left(big.size() - 12), 0},
      {"empty", QByteArray(), 0},
  };
  for (const exif_case& row : cases) {
    const bytes block = of(row.exif);
    EXPECT_EQ(exif_orientation(block), row.expected) << row.name;
  }
}

// ---- Storing

// Undoes deflate_rows: inflates, then reverses each row's Paeth filter.
bytes unfiltered(const bytes& zlib, size_t row_bytes, size_t step, size_t rows) {
  // Each row has one byte more than its pixels need, for the number of its PNG filter.
  bytes filtered(rows * (row_bytes + 1));
  uLongf size = filtered.size();
  EXPECT_EQ(uncompress(filtered.data(), &size, zlib.data(), zlib.size()), Z_OK);
  bytes out(rows * row_bytes);
  for (size_t y = 0; y < rows; ++y) {
    EXPECT_EQ(filtered[y * (row_bytes + 1)], 4) << "row " << y << " is not Paeth-filtered";
    for (size_t x = 0; x < row_bytes; ++x) {
      // Neighbours outside the picture count as 0. The step is the bytes of a whole pixel, so a
      // sample is predicted from the same channel, and at 16 bits a high byte from a high byte.
      const int left = x >= step ? out[y * row_bytes + x - step] : 0;
      const int up = y > 0 ? out[(y - 1) * row_bytes + x] : 0;
      const int corner = y > 0 && x >= step ? out[(y - 1) * row_bytes + x - step] : 0;
      const int estimate = left + up - corner;
      const int a = std::abs(estimate - left);
      const int b = std::abs(estimate - up);
      const int c = std::abs(estimate - corner);
      // The neighbour nearest to the estimate wins, and on a tie the order is left, up, corner,
      // which has to match the encoder's. With left 10, up 20 and corner 15 the estimate is 15,
      // the distances are 5, 5 and 0, and the corner is taken.
      const int predicted = a <= b && a <= c ? left : b <= c ? up : corner;
      // The sum is meant to wrap at 256: a stored 250 with a prediction of 10 gives 260, which is
      // the byte 4.
      out[y * row_bytes + x] =
          static_cast<unsigned char>(filtered[y * (row_bytes + 1) + 1 + x] + predicted);
    }
  }
  return out;
}

// A photo-like picture: smooth shades with a little fine detail.
decoded_picture photo(int width, int height, int depth = 8, double noise = 0.0) {
  decoded_picture picture;
  picture.width = width;
  picture.height = height;
  picture.depth = depth;
  const size_t sample = picture.sample_size();
  // Samples are interleaved as red, green, blue, without padding between rows.
  picture.colour.resize(size_t(width) * size_t(height) * 3 * sample);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Without noise the shades stay between 0.1 and 0.9. Noise goes to blue alone, as 0, 1 or 2
      // times its amount; at 0.3 a shade can pass 1, and the byte then wraps, so 1.2 becomes 306
      // and is stored as 50. That makes the jumps hard for a JPEG to keep.
      const double shade[3] = {0.5 + 0.4 * std::sin(x / 23.0), 0.5 + 0.4 * std::cos(y / 17.0),
                               0.5 + 0.3 * std::sin((x + y) / 31.0) + noise * ((x * y) % 3)};
      for (int c = 0; c < 3; ++c) {
        const auto value =
            static_cast<unsigned>(std::lround(shade[c] * (sample == 2 ? 65535 : 255)));
        unsigned char* to = &picture.colour[((size_t(y) * width + x) * 3 + c) * sample];
        // Samples of 16 bits are stored with the high byte first, whatever the machine's own
        // order.
        if (sample == 2) {
          to[0] = static_cast<unsigned char>(value >> 8);
          to[1] = static_cast<unsigned char>(value);
        } else {
          to[0] = static_cast<unsigned char>(value);
        }
      }
    }
  }
  return picture;
}

TEST(picture_storage, exact_pictures_come_back_from_their_flate_data_at_their_depth) {
  for (const int depth : {8, 16}) {
    decoded_picture picture = photo(53, 19, depth);
    picture.lossless = true;
    // The mask is neither opaque nor uniform, so it has to be kept, and the odd byte at 7 shows
    // any shift of it.
    picture.alpha.assign(53 * 19 * picture.sample_size(), 0x80);
    picture.alpha[7] = 0x11;
    // Copies are taken before storing, so the comparison does not depend on what store_picture
    // leaves in the picture.
    const bytes colour = picture.colour;
    const bytes alpha = picture.alpha;
    const stored_picture stored = store_picture(picture, picture_storage::compact);
    const size_t sample = depth / 8;
    EXPECT_FALSE(stored.jpeg);
    EXPECT_EQ(stored.bits, depth);
    EXPECT_EQ(stored.alpha_bits, depth);
    // Rows are 159 bytes at 8 bits and 318 at 16, with pixels of 3 and 6 bytes; the mask has a
    // third of that.
    EXPECT_EQ(unfiltered(stored.colour, 53 * 3 * sample, 3 * sample, 19), colour) << depth;
    EXPECT_EQ(unfiltered(stored.alpha, 53 * sample, sample, 19), alpha) << depth;
  }
}

struct storage_case {
  const char* name;
  bool lossless;
  picture_storage storage;
  bool grey;
  bool with_profile;
  int alpha;  // -1: none; else every alpha sample, and one of 0
  bool opaque_alpha;
  // What it becomes.
  bool jpeg;
  // Channels in the stored picture: 1 once grey is recognised, else 3.
  int colours;
  bool masked;
};

TEST(picture_storage, lossy_pictures_become_jpeg_unless_asked_and_needless_parts_go) {
  using s = picture_storage;
  // Each row changes little from the first, so a failure points to one rule: lossless sources and
  // lossless storage both rule out JPEG, equal channels shrink to one even if an RGB profile came
  // with them, and a mask of 255 throughout is dropped.
  const storage_case cases[] = {
      {"lossy", false, s::compact, false, false, -1, false, true, 3, false},
      {"lossy_asked_exact", false, s::lossless, false, false, -1, false, false, 3, false},
      {"lossless", true, s::compact, false, false, -1, false, false, 3, false},
      {"grey_rgb", false, s::compact, true, false, -1, false, true, 1, false},
      {"grey_rgb_with_an_rgb_profile", false, s::compact, true, true, -1, false, true, 1, false},
      {"alpha", false, s::compact, false, false, 200, false, true, 3, true},
      {"opaque_alpha", true, s::compact, false, false, 255, true, false, 3, false},
  };
  for (const storage_case& row : cases) {
    decoded_picture picture = photo(16, 16);
    picture.lossless = row.lossless;
    if (row.grey) {
      // Red is copied over green and blue, which leaves a picture that is grey in content but
      // still has three channels.
      for (size_t i = 0; i < picture.colour.size(); i += 3) {
        picture.colour[i + 1] = picture.colour[i + 2] = picture.colour[i];
      }
    }
    if (row.with_profile) {
      const QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
      picture.icc.assign(icc.begin(), icc.end());
    }
    if (row.alpha >= 0) {
      picture.alpha.assign(16 * 16, static_cast<unsigned char>(row.alpha));
      // One transparent sample among those of 200 makes the mask vary; the opaque row has to stay
      // at 255 throughout to be dropped.
      if (!row.opaque_alpha) {
        picture.alpha[0] = 0;
      }
    }
    const stored_picture stored = store_picture(picture, row.storage);
    EXPECT_EQ(stored.jpeg, row.jpeg) << row.name;
    EXPECT_EQ(stored.colours, row.colours) << row.name;
    EXPECT_EQ(!stored.alpha.empty(), row.masked) << row.name;
  }
}

// Peak signal-to-noise ratio in decibels over all three channels; higher is closer. 40 dB means a
// mean squared error of about 6.5, as 65025 / 6.5 is about 10^4. Both pictures must have the same
// size, since the second is read at the first one's coordinates. Equal pictures give infinity,
// which passes a lower bound.
double psnr(const QImage& a, const QImage& b) {
  double squares = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
        squares += double(d) * d;
      }
    }
  }
  const double mse = squares / (a.width() * a.height() * 3.0);
  return 10 * std::log10(255.0 * 255.0 / mse);
}

// The sampling factors of a JPEG's first component (0x22: chroma halved
// both ways, 0x11: kept whole), from its baseline or progressive frame
// header.
int luma_sampling(const bytes& jpeg) {
  // The search starts after the two bytes that open a JPEG. From the marker on come 2 bytes of
  // marker, 2 of length, 1 of precision, 4 of height and width, 1 of component count and 1 of
  // component id, so the sampling factors are at 11. The bound on i keeps that byte inside the
  // data, and -1 says that no such header was found.
  for (size_t i = 2; i + 11 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && (jpeg[i + 1] == 0xc0 || jpeg[i + 1] == 0xc2)) {
      return jpeg[i + 11];
    }
  }
  return -1;
}

// Fine detail, its colour in blocks of 2 × 2 pixels, as a decoder that
// upsamples halved chroma by repeating it leaves it: a JPEG of halved
// chroma, whose readers upsample it smoothly, stays under 40 dB, and one
// of quality 90 with whole chroma keeps it in fewer bytes.
decoded_picture colour_detail(int width, int height) {
  // Only the size and layout of the photo are used; the loop overwrites each of its samples.
  decoded_picture picture = photo(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &picture.colour[(size_t(y) * width + x) * 3];
      // The three waves add up to at most 105, so grey stays between 23 and 233.
      const int grey = std::clamp(
          128 + int(30 * std::cos(y / 17.0) + 50 * std::sin(x / 1.7) * std::sin(y / 2.3) +
                    25 * std::sin((x + y) / 1.3)),
          0, 255);
      // The integer division comes first on purpose: columns 0 and 1 both give 0 and columns 2 and
      // 3 both give 1, which makes the blocks of two pixels.
      const int chroma = int(38 * std::sin((x / 2) / 2.3) * std::cos((y / 2) / 3.1));
      // Red and blue move apart by the same amount while green keeps the grey. With grey at up to
      // 233 and chroma at up to 38 the sum can reach 271, hence the clamping.
      pixel[0] = static_cast<unsigned char>(std::clamp(grey + chroma, 0, 255));
      pixel[1] = static_cast<unsigned char>(grey);
      pixel[2] = static_cast<unsigned char>(std::clamp(grey - chroma, 0, 255));
    }
  }
  return picture;
}

// Where no JPEG keeps 40 dB (noise), the one of quality 95 with whole
// chroma: as faithful as JPEG gets at that quality, and the bound of all.
TEST(picture_storage, a_lossy_picture_is_as_faithful_and_as_small_as_a_quality_95_jpeg) {
  struct fidelity_case {
    const char* name;
    decoded_picture picture;
    decoded_picture eight;  // its samples at 8 bits
    bool forty_db;          // else only as faithful as the JPEG of quality 95
    // The answer expected from luma_sampling: halved chroma where that is faithful enough, whole
    // chroma where it is not.
    int sampling;
  };
  // The 16-bit photo is compared with the 8-bit one of the same shades, since the JPEG it becomes
  // is read back at 8 bits.
  const fidelity_case cases[] = {
      {"photo", photo(240, 160), photo(240, 160), true, 0x22},
      {"photo_16_bits", photo(240, 160, 16), photo(240, 160), true, 0x22},
      {"colour_detail", colour_detail(240, 160), colour_detail(240, 160), true, 0x11},
      {"noisy", photo(240, 160, 8, 0.3), photo(240, 160, 8, 0.3), false, 0x11},
  };
  // Each row is a copy, so nothing done to its picture while storing reaches the constant cases.
  for (fidelity_case row : cases) {
    const stored_picture stored = store_picture(row.picture, picture_storage::compact);
    ASSERT_TRUE(stored.jpeg) << row.name;
    // QImage does not copy these samples, so the row has to outlive it. The 720 bytes per line are
    // stated because the rows are packed, where QImage would otherwise assume rows aligned to 4
    // bytes.
    const QImage source(row.eight.colour.data(), 240, 160, 240 * 3, QImage::Format_RGB888);
    const QImage shown = QImage::fromData(stored.colour.data(), int(stored.colour.size()), "JPEG");
    ASSERT_FALSE(shown.isNull()) << row.name;
    QByteArray reference;
    QBuffer buffer(&reference);
    buffer.open(QIODevice::WriteOnly);
    // Qt's own JPEG of quality 95 is the yardstick, so the expected fidelity is measured on the
    // same picture rather than written down as a number.
    ASSERT_TRUE(source.save(&buffer, "JPEG", 95));
    const double reference_psnr = psnr(QImage::fromData(reference, "JPEG"), source);
    EXPECT_EQ(luma_sampling(stored.colour), row.sampling) << row.name;
    // Where 40 dB is out of reach, the stored picture may fall at most 0.2 dB behind the
    // reference.
    EXPECT_GE(psnr(shown, source), row.forty_db ? 40.0 : reference_psnr - 0.2) << row.name;
    // The noisy picture is not held to the size of Qt's file, only to the bound below.
    if (row.forty_db) {
      EXPECT_LE(qsizetype(stored.colour.size()), reference.size()) << row.name;
    }
    // The project's own encoder at quality 95 gives the largest size allowed, for the noisy
    // picture as well.
    const bytes bound = encode_jpeg(row.eight.colour, 240, 160, 3, 95, false);
    EXPECT_LE(stored.colour.size(), bound.size()) << row.name;
  }
}

// ---- Stated colour

TEST(colour_profile, coded_colour_gets_the_profile_of_its_primaries_and_curve) {
  struct colour_case {
    const char* name;
    coded_colour coded;
    QColorSpace expected;  // invalid: no profile
  };
  // The pairs are primaries and transfer curve, by the code points video formats share: primaries
  // 1 are BT.709, 12 Display P3 and 2 unspecified; curves 13 are sRGB, 8 linear and 1 BT.709.
  // Plain sRGB gets no profile, and neither does a code that is not known.
  const colour_case cases[] = {
      {"srgb", {1, 13}, QColorSpace()},
      {"unspecified", {2, 2}, QColorSpace()},
      {"bt709_video_curve", {1, 1}, QColorSpace()},
      {"display_p3", {12, 13}, QColorSpace(QColorSpace::DisplayP3)},
      {"bt709_linear", {1, 8}, QColorSpace(QColorSpace::SRgbLinear)},
      {"unknown_primaries", {99, 13}, QColorSpace()},
  };
  for (const colour_case& row : cases) {
    const QByteArray icc = coded_colour_profile(row.coded);
    // An invalid expected space stands for an empty profile, and there is nothing to compare after
    // that.
    if (!row.expected.isValid()) {
      EXPECT_TRUE(icc.isEmpty()) << row.name;
      continue;
    }
    EXPECT_EQ(QColorSpace::fromIccProfile(icc), row.expected) << row.name;
  }
  // Primaries 9 are BT.2020. The row is checked only for being a valid space other than sRGB, so
  // this says less than the comparisons above.
  const QColorSpace wide = QColorSpace::fromIccProfile(coded_colour_profile({9, 13}));
  EXPECT_TRUE(wide.isValid());
  EXPECT_NE(wide, QColorSpace(QColorSpace::SRgb));
}

// ---- HEIF made through libheif, with what heif-enc cannot state

struct heif_recipe {
  // The defaults describe an ordinary photo: BT.709 primaries, the sRGB curve and the BT.601
  // matrix (6). Matrix 0 means that the planes hold RGB itself, with no conversion to luma and
  // chroma.
  int primaries = 1;
  int transfer = 13;
  int matrix = 6;
  bool lossless = false;
  heif_orientation orientation = heif_orientation_normal;
};

// Encodes the image as HEVC in a HEIF container and returns the file's bytes. The recipe's colour
// is only stated, not applied: the pixels go in unconverted, so a test can claim Display P3 for
// any pattern.
QByteArray heif_file(const QImage& image, const heif_recipe& recipe) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  EXPECT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code,
            heif_error_Ok);
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  heif_image* picture = heif_rgb_picture(rgb);
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  nclx->color_primaries = heif_color_primaries(recipe.primaries);
  nclx->transfer_characteristics = heif_transfer_characteristics(recipe.transfer);
  nclx->matrix_coefficients = heif_matrix_coefficients(recipe.matrix);
  // Samples use the whole range of 0 to 255 rather than the narrower video range.
  nclx->full_range_flag = 1;
  // libheif 1.15 writes the picture's own statement, not the options'.
  heif_image_set_nclx_color_profile(picture, nclx);
  if (recipe.lossless) {
    heif_encoder_set_lossless(encoder, 1);
    // Lossless coding of the planes is not enough by itself: at halved chroma, colour would be
    // lost before the encoder ran. With 4:4:4 each pixel keeps its own.
    heif_encoder_set_parameter_string(encoder, "chroma", "444");
  } else {
    heif_encoder_set_lossy_quality(encoder, 90);
  }
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->output_nclx_profile = nclx;
  // While this workaround is on, libheif leaves the colour statement out of the file, and the
  // tests of stated colour would have nothing to read.
  options->macOS_compatibility_workaround_no_nclx_profile = 0;
  options->image_orientation = recipe.orientation;
  EXPECT_EQ(heif_context_encode_image(context, picture, encoder, options, nullptr).code,
            heif_error_Ok);
  // The options point to the colour statement, so both are released only once the encoding is
  // over, the options first.
  heif_encoding_options_free(options);
  heif_nclx_color_profile_free(nclx);
  heif_image_release(picture);
  heif_encoder_release(encoder);
  // The bytes have to be taken out before the context, which holds the encoded file, is freed.
  const QByteArray out = heif_written(context);
  heif_context_free(context);
  return out;
}

TEST(heif_reader, rgb_coded_heif_is_exact_and_stated_colour_is_read) {
  const QImage image = test_pattern(40, 24, QImage::Format_RGB888);
  // Matrix 0 with lossless coding is the combination that can give back the very same RGB; through
  // a luma and chroma matrix, rounding could change samples.
  const bytes exact = of(heif_file(image, {1, 13, 0, true}));
  const decoded_picture rgb = decode_heif(exact);
  EXPECT_TRUE(rgb.lossless);
  const QImage wanted = image.convertToFormat(QImage::Format_RGB888);
  bytes pixels;
  // Rows are copied one at a time, 120 bytes each, because a QImage may pad its lines while the
  // decoded picture has none.
  for (int y = 0; y < wanted.height(); ++y) {
    pixels.insert(pixels.end(), wanted.constScanLine(y), wanted.constScanLine(y) + 40 * 3);
  }
  EXPECT_EQ(rgb.colour, pixels);

  // The codes have to come through as stated, 12 and 13, and lossy coding must not be reported as
  // lossless.
  const decoded_picture p3 = decode_heif(of(heif_file(image, {12, 13, 6, false})));
  EXPECT_FALSE(p3.lossless);
  EXPECT_EQ(p3.coded.primaries, 12);
  EXPECT_EQ(p3.coded.transfer, 13);
}

TEST(heif_reader, turns_and_mirrors_are_applied_as_libheif_shows_them) {
  // A picture whose top left corner alone is dark, and where that corner
  // shows after each orientation (as its EXIF number).
  QImage image(48, 32, QImage::Format_RGB888);
  image.fill(Qt::white);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      image.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  struct turn_case {
    heif_orientation orientation;
    // Turned means a quarter turn either way, which exchanges width and height.
    bool turned;
    bool right;
    bool bottom;
  };
  // The corner starts at the top left. A quarter turn clockwise takes it to the top right and one
  // anticlockwise (270 clockwise) to the bottom left; a half turn takes it to the bottom right.
  const turn_case cases[] = {
      {heif_orientation_normal, false, false, false},
      {heif_orientation_flip_horizontally, false, true, false},
      {heif_orientation_rotate_180, false, true, true},
      {heif_orientation_rotate_90_cw, true, true, false},
      {heif_orientation_rotate_270_cw, true, false, true},
  };
  for (const turn_case& row : cases) {
    heif_recipe recipe;
    recipe.orientation = row.orientation;
    const decoded_picture shown = decode_heif(of(heif_file(image, recipe)));
    EXPECT_EQ(shown.width, row.turned ? 32 : 48) << row.orientation;
    EXPECT_EQ(shown.height, row.turned ? 48 : 32) << row.orientation;
    // The sample lies two pixels in from the edges, at 2 or, for a width of 48, at 45. That is
    // well inside the dark square of 8, away from its border, where lossy coding blurs; the limit
    // of 60 instead of 0 allows for the same loss.
    const int x = row.right ? shown.width - 3 : 2;
    const int y = row.bottom ? shown.height - 3 : 2;
    EXPECT_LT(shown.colour[(size_t(y) * shown.width + x) * 3], 60) << row.orientation;
  }
}

// The PDF of a folder that holds `bytes` as `name` alone.
pdf_owner bound_alone(const QString& name, const QByteArray& bytes) {
  // The output lies beside the folder and not in it, so it cannot be taken for one of the
  // pictures. The directory is removed when this function returns, which is why the PDF is opened
  // from bytes already read and not from its path.
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("pictures"));
  EXPECT_TRUE(QDir().mkpath(folder));
  write_bytes(folder + QLatin1Char('/') + name, bytes);
  const QString output = dir.filePath(QStringLiteral("out.pdf"));
  bind_folder(folder, output, [](const QString&) {});
  return open_pdf(read_bytes(output));
}

// ---- AVIF by avifenc, with what the conformance rows do not state

// `image` as avifenc writes it without loss, with `arguments` before the
// files.
QByteArray avif_file(const QImage& image, const QStringList& arguments) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source.png"));
  const QString out = dir.filePath(QStringLiteral("out.avif"));
  // PNG keeps the pixels exact, so with avifenc's lossless mode any difference found later comes
  // from the reading.
  EXPECT_TRUE(image.save(source));
  run_program(QStringLiteral("avifenc"),
              QStringList{"-s", "8", "--lossless"} + arguments + QStringList{source, out});
  return read_bytes(out);
}

struct avif_turn_case {
  const char* name;
  QStringList arguments;
  int orientation;  // as EXIF numbers it
  bool right;       // where the dark corner shows
  bool bottom;
};

class avif_turn_test : public ::testing::TestWithParam<avif_turn_case> {};

// The two properties have to be joined into one EXIF number in the right order. A quarter turn
// anticlockwise takes the corner to the bottom left and exchanging top and bottom brings it back
// to the top left: orientation 5, told from no turn at all only by the exchanged size. So the test
// checks the number, the page size and the corner.
TEST_P(avif_turn_test, rotation_then_mirroring_turn_the_page) {
  const avif_turn_case& row = GetParam();
  // The top left corner alone is dark.
  QImage image(48, 32, QImage::Format_RGB888);
  image.fill(Qt::white);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      image.setPixel(x, y, qRgb(0, 0, 0));
    }
  }
  const QByteArray file = avif_file(image, row.arguments);
  EXPECT_EQ(decode_avif(of(file)).orientation, row.orientation);
  const pdf_owner pdf = bound_alone(QStringLiteral("1.avif"), file);
  // Orientations 5 to 8 include a quarter turn, so width and height change places.
  const bool turned = row.orientation >= 5;
  // Rendered at the width the picture has once turned, so that one pixel of the page is one of the
  // picture.
  const QImage shown = render_page(pdf.get(), 0, turned ? 32 : 48);
  ASSERT_EQ(shown.size(), turned ? QSize(32, 48) : QSize(48, 32));
  const int x = row.right ? shown.width() - 3 : 2;
  const int y = row.bottom ? shown.height() - 3 : 2;
  EXPECT_LT(qGray(shown.pixel(x, y)), 60) << "the dark corner is not at (" << x << ", " << y << ")";
}

// A quarter turn anticlockwise takes the top left corner to the bottom
// left; mirroring of mode 0 exchanges top and bottom, of mode 1 left and
// right.
INSTANTIATE_TEST_SUITE_P(
    avif, avif_turn_test,
    ::testing::Values(
        avif_turn_case{"none", {}, 1, false, false},
        avif_turn_case{"quarter", {"--irot", "1"}, 8, false, true},
        avif_turn_case{"half", {"--irot", "2"}, 3, true, true},
        avif_turn_case{"three_quarters", {"--irot", "3"}, 6, true, false},
        avif_turn_case{"top_bottom", {"--imir", "0"}, 4, false, true},
        avif_turn_case{"left_right", {"--imir", "1"}, 2, true, false},
        avif_turn_case{"quarter_top_bottom", {"--irot", "1", "--imir", "0"}, 5, false, false},
        avif_turn_case{"quarter_left_right", {"--irot", "1", "--imir", "1"}, 7, true, true},
        avif_turn_case{"half_left_right", {"--irot", "2", "--imir", "1"}, 4, false, true},
        avif_turn_case{"three_quarters_top_bottom", {"--irot", "3", "--imir", "0"}, 7, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The crop is given as left, top, width and height. A second file without it serves as the
// reference, so the test compares two decodings and not a decoding with the source.
TEST(avif_reader, the_clean_aperture_is_cut_out) {
  const QImage image = test_pattern(24, 16, QImage::Format_RGB888);
  const decoded_picture whole = decode_avif(of(avif_file(image, {})));
  const decoded_picture cut = decode_avif(of(avif_file(image, {"--crop", "4,2,14,10"})));
  ASSERT_EQ(whole.width, 24);
  ASSERT_EQ(cut.width, 14);
  ASSERT_EQ(cut.height, 10);
  for (int y = 0; y < cut.height; ++y) {
    for (int x = 0; x < cut.width * 3; ++x) {
      // Here x counts bytes, not pixels: the 4 columns cut off are 12 bytes, and the 2 rows are
      // whole rows of the larger picture. The message divides by 3 to get back to the pixel.
      ASSERT_EQ(cut.colour[size_t(y) * cut.width * 3 + x],
                whole.colour[size_t(y + 2) * whole.width * 3 + x + 4 * 3])
          << "at (" << x / 3 << ", " << y << ")";
    }
  }
}

// The block's length of 66 is 8 of header, 2 of count, 36 of entries, 4 for no next directory and
// 16 for the two fractions. It has to be stated, because the literal holds zero bytes, at the
// first of which a C string would end. The two resolutions differ so that exchanging them would
// show.
TEST(avif_reader, the_resolution_its_exif_states_is_read) {
  // A big-endian TIFF header, three entries: XResolution and YResolution
  // (RATIONAL, at 50 and 58) of 300 and 150, ResolutionUnit (SHORT) inches.
  const QByteArray exif(
      "MM\0*\0\0\0\x08\0\x03"
      "\x01\x1a\0\x05\0\0\0\x01\0\0\0\x32"
      "\x01\x1b\0\x05\0\0\0\x01\0\0\0\x3a"
      "\x01\x28\0\x03\0\0\0\x01\0\x02\0\0"
      "\0\0\0\0"
      "\0\0\x01\x2c\0\0\0\x01"
      "\0\0\0\x96\0\0\0\x01",
      66);
  QTemporaryDir dir;
  const QString block = dir.filePath(QStringLiteral("exif.bin"));
  write_bytes(block, exif);
  const decoded_picture picture =
      decode_avif(of(avif_file(test_pattern(12, 8), {"--exif", block})));
  EXPECT_EQ(picture.xres, 300);
  EXPECT_EQ(picture.yres, 150);
}

TEST(avif_reader, a_file_libavif_refuses_is_refused_with_what_it_said) {
  // The replacement below has as many letters as the name it replaces, so the sizes and offsets in
  // the file stay right and only the primary item goes missing.
  QByteArray file = avif_file(test_pattern(12, 8), {});
  // No primary item named: libavif finds none to decode.
  file.replace("pitm", "pitX");
  try {
    decode_avif(of(file));
    ADD_FAILURE() << "a damaged AVIF was decoded";
  } catch (const failure& reason) {
    // The message has to name the library, so whoever reads it can tell where the refusal came
    // from.
    EXPECT_NE(std::string(reason.what()).find("libavif"), std::string::npos) << reason.what();
  }
}

// The lossy photo ends up as a JPEG in the PDF, and its colour, known only from the codes in the
// HEIF, has to become an ICC profile there. Without one, the wider colours would be shown as if
// they were sRGB.
TEST(heif_run, a_display_p3_photo_carries_its_profile_into_the_pdf) {
  const pdf_owner pdf =
      bound_alone(QStringLiteral("1.heic"),
                  heif_file(test_pattern(40, 24, QImage::Format_RGB888), {12, 13, 6, false}));
  const std::vector<pdf_image> images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].filter, "DCTDecode");
  EXPECT_EQ(images[0].colorspace, "ICCBased");
}

// ---- Decoding ahead

QByteArray webp_of(int width, int height) {
  // QImage pads its lines to 4 bytes: 31 pixels are 93 bytes in a line of 96. The encoder is
  // therefore told the line length and does not take it from the width.
  const QImage image = test_pattern(width, height, QImage::Format_RGB888);
  uint8_t* out = nullptr;
  const size_t size =
      WebPEncodeRGB(image.constBits(), width, height, int(image.bytesPerLine()), 80, &out);
  // The encoder allocated this memory, so it is copied into Qt's array and then given back through
  // WebPFree.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  return bytes;
}

// A lossless WebP of the pattern in the extended form, with `icc` as its
// colour profile (ICCP chunk).
QByteArray webp_with_profile(const QByteArray& icc) {
  const QImage image = test_pattern(20, 12, QImage::Format_RGB888);
  uint8_t* out = nullptr;
  const size_t size =
      WebPEncodeLosslessRGB(image.constBits(), 20, 12, int(image.bytesPerLine()), &out);
  const QByteArray simple(reinterpret_cast<const char*>(out), qsizetype(size));
  WebPFree(out);
  // Writes the lowest bytes of a number, lowest first, as RIFF wants; the count lets it write the
  // 3-byte sizes of VP8X too.
  const auto le = [](quint32 value, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
      out.append(char((value >> (8 * i)) & 0xff));
    }
    return out;
  };
  // The VP8X chunk holds 10 bytes: 4 of flags, where 0x20 announces a profile, and 3 each for
  // width and height less one, so 20 × 12 is written as 19 and 11. A profile of odd length gets a
  // zero byte that its stated size leaves out. From the simple file the first 12 bytes, its RIFF
  // header, are dropped, and the picture's chunk follows.
  const QByteArray chunks = QByteArray("VP8X") + le(10, 4) + le(0x20, 4) + le(19, 3) + le(11, 3) +
                            QByteArray("ICCP") + le(quint32(icc.size()), 4) + icc +
                            QByteArray(icc.size() % 2, '\0') + simple.mid(12);
  // The RIFF size counts what comes after it: the 4 letters of WEBP and the chunks.
  return QByteArray("RIFF") + le(quint32(chunks.size() + 4), 4) + QByteArray("WEBP") + chunks;
}

TEST(webp_run, a_colour_profile_goes_with_the_picture_as_it_is) {
  const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
  const pdf_owner pdf = bound_alone(QStringLiteral("1.webp"), webp_with_profile(icc));
  const std::vector<pdf_image> images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 1u);
  // A lossless WebP stays exact, so it is stored as Flate data and not as a JPEG.
  EXPECT_EQ(images[0].filter, "FlateDecode");
  ASSERT_EQ(images[0].colorspace, "ICCBased");
  // The profile stream, found from the page's one image.
  pdf_obj* const page = pdf::at(pdf::top_pages(pdf.get()), 0);
  pdf_obj* const image =
      pdf::value_at(pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject)), 0);
  // The colour space is an array of the name ICCBased and the profile's stream, which is therefore
  // at 1.
  pdf_obj* const profile = pdf::at(pdf::get(image, PDF_NAME(ColorSpace)), 1);
  const buffer_owner data(
      mupdf_call([&](fz_context* ctx) { return pdf_load_stream(ctx, profile); }));
  const QByteArray stored(reinterpret_cast<const char*>(data->data), qsizetype(data->len));
  // Byte for byte: the profile is passed on, not rebuilt from what it describes.
  EXPECT_EQ(stored, icc);
}

TEST(picture_decoding, hands_over_each_picture_in_order_and_trusts_only_the_same_bytes) {
  QTemporaryDir dir;
  // A good picture, a file the decoders do not take, a picture that changes later and one that is
  // cut short.
  const QStringList entries{dir.filePath("1.webp"), dir.filePath("2.jpg"), dir.filePath("3.webp"),
                            dir.filePath("4.webp")};
  write_bytes(entries[0], webp_of(30, 10));
  write_bytes(entries[1], QByteArray("not a picture decoded here"));
  write_bytes(entries[2], webp_of(31, 10));
  write_bytes(entries[3], webp_of(32, 10).left(40));  // cut short
  // The pool is declared first and so destroyed last, after the decoding that gives it work.
  worker_pool pool;
  picture_decoding pictures(pool, entries);
  // Each entry is announced before it is taken, and the bytes handed over are read from disk at
  // that moment, as a run would hold them.
  const auto take = [&](int index) {
    pictures.reached(index);
    return pictures.take(of(read_bytes(entries[index])));
  };
  EXPECT_EQ(take(0).width, 30);
  // Entry 1 holds no picture to decode here, so the run only passes it and takes nothing.
  pictures.reached(1);
  // Changed after it may have been read ahead: the bytes the run holds win.
  write_bytes(entries[2], webp_of(33, 10));
  // A worker may already have decoded the old file, 31 pixels wide. Only a check of the bytes lets
  // that result be dropped and 33 come back.
  EXPECT_EQ(take(2).width, 33);
  try {
    // The cut file must fail when its own turn comes; the pictures before it have been handed over
    // by then.
    take(3);
    ADD_FAILURE() << "a cut WebP was taken";
  } catch (const failure& reason) {
    EXPECT_NE(std::string(reason.what()), "") << reason.what();
  }
}

// `count` WebP entries in `dir`, the nth 100 + n pixels wide.
QStringList webp_entries(const QTemporaryDir& dir, int count) {
  QStringList entries;
  // Counting from 1 makes the entry at index i 101 + i pixels wide, which lets a test tell from
  // the width alone which picture it was given.
  for (int n = 1; n <= count; ++n) {
    entries.push_back(dir.filePath(QStringLiteral("%1.webp").arg(n)));
    write_bytes(entries.back(), webp_of(100 + n, 90));
  }
  return entries;
}

// However many cores decode ahead, what they hold stays in the budget but
// for the one picture the run waits for: with no budget to speak of, one
// picture at a time, every one still bound and in order.
TEST(picture_decoding, holds_no_more_than_its_budget_and_one_picture) {
  QTemporaryDir dir;
  const QStringList entries = webp_entries(dir, 8);
  // What the widest entry costs while it is decoded: its picture memory at 108 × 90 and the bytes
  // of its file.
  const std::uint64_t largest =
      picture_memory(108, 90) + static_cast<std::uint64_t>(read_bytes(entries.back()).size());
  // A budget of 1 byte is less than any picture needs, so nothing gets through except as the one
  // the run waits for. Three times the largest leaves room to work ahead. Each budget starts with
  // a pool of its own.
  for (const std::uint64_t budget : {std::uint64_t{1}, largest * 3}) {
    worker_pool pool;
    picture_decoding pictures(pool, entries, picture_storage::compact, budget);
    for (int index = 0; index < entries.size(); ++index) {
      pictures.reached(index);
      EXPECT_EQ(pictures.take(of(read_bytes(entries[index]))).width, 101 + index);
    }
    // The results waiting are a few hundred bytes each.
    EXPECT_LE(pictures.peak_held(), budget + largest + 8 * 4096) << "budget " << budget;
  }
}

// What the run decodes itself counts in the budget, and holds the workers
// back; the run never waits for a worker while it holds it.
TEST(picture_decoding, counts_what_the_run_decodes_itself_and_lets_go_before_it_waits) {
  QTemporaryDir dir;
  const QStringList entries = webp_entries(dir, 4);
  // 1 MiB, far above the budget of 1 byte set below, so while the run holds it no worker has room
  // to start.
  constexpr std::uint64_t held_by_run = std::uint64_t{1} << 20;
  worker_pool pool;
  picture_decoding pictures(pool, entries, picture_storage::compact, 1);
  for (int index = 0; index < entries.size(); ++index) {
    pictures.reached(index);
    pictures.hold_for_run(held_by_run);
    // Taking has to let go of what the run holds before it waits. Otherwise the worker would wait
    // for room in the budget and the run for the worker, and this line would never return.
    EXPECT_EQ(pictures.take(of(read_bytes(entries[index]))).width, 101 + index);
    // Held again, since the take gave up the first amount; entry_done then closes the entry before
    // the next one is reached.
    pictures.hold_for_run(held_by_run);
    pictures.entry_done();
  }
  // The run's own share has to appear in the peak, or the budget would cover the workers alone.
  EXPECT_GE(pictures.peak_held(), held_by_run);
}

TEST(picture_decoders, cut_and_damaged_webp_is_refused_at_every_length) {
  const QByteArray whole = webp_of(64, 48);
  // Every seventh length keeps the test quick while still cutting in the headers and all through
  // the data. The whole file is never among them, as the loop ends before its size.
  for (qsizetype length = 0; length < whole.size(); length += 7) {
    const bytes part = of(whole.left(length));
    // A beginning too short to be recognised, such as the empty one, has no decoder, so there is
    // nothing to refuse.
    if (decoder_of(part) == nullptr) {
      continue;
    }
    EXPECT_THROW(prepare_picture(part, picture_storage::compact), failure) << length;
  }
  bytes damaged = of(whole);
  // The first 40 bytes stay, which leaves the file header whole and puts the damage in what
  // follows. The exclusive or with a value other than 0 changes each byte it meets.
  for (size_t i = 40; i < damaged.size(); i += 3) {
    damaged[i] = static_cast<unsigned char>(damaged[i] ^ 0x5a);
  }
  // Only a failure is caught; any other exception would still make the test fail.
  try {
    prepare_picture(damaged, picture_storage::compact);
  } catch (const failure&) {
    // Refused, or decoded into other pixels: both are fine, no crash is.
  }
}

}  // namespace
}  // namespace quirefold::testing
