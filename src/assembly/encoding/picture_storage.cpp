/*
 * Turns decoded pictures into the data a PDF stores. prepare_picture picks a decoder by the file's
 * first bytes and hands its result to store_picture, which drops an opaque alpha, narrows RGB to
 * grey where it can, settles the colour profile and only then codes the samples. Samples kept
 * exact, and alpha, go through deflate_rows, which filters the rows and passes them to zlib_data;
 * other colour goes to faithful_jpeg at 8 bits. These steps change the picture in place, so its
 * colour count is read after them.
 */
#include "assembly/encoding/picture_storage.h"

#include "assembly/base/failure.h"
#include "assembly/encoding/jpeg_encoding.h"
#include "assembly/encoding/picture_profile.h"
#include "assembly/readers/picture_decoders.h"

#include <libdeflate.h>
#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quirefold {

namespace {

// Ties go to left, then up, then corner; a reader undoes the filter in the same order, so it must
// not change. With left 10, up 20 and corner 12 the estimate is 18, the distances are 8, 2 and 6,
// and up is chosen.
unsigned char paeth(unsigned char left, unsigned char up, unsigned char corner) {
  const int estimate = left + up - corner;
  const int to_left = std::abs(estimate - left);
  const int to_up = std::abs(estimate - up);
  const int to_corner = std::abs(estimate - corner);
  return to_left <= to_up && to_left <= to_corner ? left : to_up <= to_corner ? up : corner;
}

// Samples of 16 bits (big-endian, full range) to 8, rounded.
std::vector<unsigned char> to_eight_bits(std::span<const unsigned char> samples) {
  std::vector<unsigned char> eight(samples.size() / 2);
  for (size_t i = 0; i < eight.size(); ++i) {
    const unsigned value = unsigned{samples[2 * i]} << 8 | samples[2 * i + 1];
    // Adding half the divisor rounds to the nearest: 0x8000 gives 8388607 / 65535 = 128, and
    // 0xffff gives 255. The largest sum, 16744192, fits 32 bits.
    eight[i] = static_cast<unsigned char>((value * 255u + 32767u) / 65535u);
  }
  return eight;
}

// Looks at bytes, not samples, which serves 16 bits too, since full opacity is 0xffff there.
// Without alpha the answer is true.
bool all_opaque(const decoded_picture& picture) {
  for (const unsigned char sample : picture.alpha) {
    if (sample != 0xff) {
      return false;
    }
  }
  return true;
}

// RGB whose every pixel is grey, as decoders give grey pictures, to one
// sample a pixel; a profile then fits them or not (picture_profile.h).
void make_grey_if_grey(decoded_picture& picture) {
  if (picture.colours != 3) {
    return;
  }
  const size_t sample = picture.sample_size();
  const size_t pixel = 3 * sample;
  const unsigned char* data = picture.colour.data();
  // One pixel whose samples differ leaves the picture untouched. The data must hold whole pixels,
  // as the comparisons read three samples from each start.
  for (size_t at = 0; at < picture.colour.size(); at += pixel) {
    if (std::memcmp(data + at, data + at + sample, sample) != 0 ||
        std::memcmp(data + at, data + at + 2 * sample, sample) != 0) {
      return;
    }
  }
  std::vector<unsigned char> grey(picture.colour.size() / 3);
  for (size_t at = 0, to = 0; at < picture.colour.size(); at += pixel, to += sample) {
    std::memcpy(&grey[to], data + at, sample);
  }
  picture.colour = std::move(grey);
  picture.colours = 1;
}

}  // namespace

std::vector<unsigned char> deflate_rows(std::span<const unsigned char> samples, size_t row_bytes,
                                        size_t step) {
  // Bytes after the last whole row are left out, and a row length of 0 gives no rows instead of a
  // division by zero.
  const size_t rows = row_bytes == 0 ? 0 : samples.size() / row_bytes;
  std::vector<unsigned char> filtered(rows * (row_bytes + 1));
  for (size_t y = 0; y < rows; ++y) {
    const unsigned char* row = samples.data() + y * row_bytes;
    const unsigned char* up = y == 0 ? nullptr : row - row_bytes;
    unsigned char* to = &filtered[y * (row_bytes + 1)];
    *to++ = 4;  // Paeth
    for (size_t x = 0; x < row_bytes; ++x) {
      const unsigned char left = x >= step ? row[x - step] : 0;
      const unsigned char above = up != nullptr ? up[x] : 0;
      const unsigned char corner = up != nullptr && x >= step ? up[x - step] : 0;
      // The prediction uses unfiltered neighbours, and the difference wraps modulo 256: 5 less a
      // predicted 10 is stored as 251, to which a reader adds 10 again.
      to[x] = static_cast<unsigned char>(row[x] - paeth(left, above, corner));
    }
  }
  return zlib_data(filtered, 6);
}

std::vector<unsigned char> zlib_data(std::span<const unsigned char> bytes, int level) {
  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  if (!compressor) {
    fail(QCoreApplication::translate("image", "cannot compress its pixels"));
  }
  // The bound is the worst case for this many bytes, so the buffer is large enough; it is cut to
  // the real size below.
  std::vector<unsigned char> zlib(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()));
  const size_t size = libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(),
                                               zlib.data(), zlib.size());
  if (size == 0) {
    fail(QCoreApplication::translate("image", "cannot compress its pixels"));
  }
  zlib.resize(size);
  return zlib;
}

stored_picture store_picture(decoded_picture& picture, picture_storage storage) {
  stored_picture stored;
  stored.orientation = picture.orientation;
  stored.xres = picture.xres;
  stored.yres = picture.yres;
  // A picture that brings a JPEG file is passed on whole: width and height stay 0, and its profile
  // and alpha are not looked at.
  if (!picture.jpeg.empty()) {
    stored.jpeg_file = std::move(picture.jpeg);
    return stored;
  }
  if (all_opaque(picture)) {
    picture.alpha.clear();
  }
  make_grey_if_grey(picture);
  // Grey made sRGB may be grey still.
  if (fit_profile(picture) == profile_fit::applied) {
    make_grey_if_grey(picture);
  }
  stored.width = picture.width;
  stored.height = picture.height;
  stored.colours = picture.colours;
  stored.icc = std::move(picture.icc);
  stored.coded = picture.coded;
  const auto width = static_cast<size_t>(picture.width);
  const size_t sample = picture.sample_size();
  if (!picture.alpha.empty()) {
    stored.alpha_bits = static_cast<int>(sample * 8);
    stored.alpha = deflate_rows(picture.alpha, width * sample, sample);
  }
  if (picture.lossless || storage == picture_storage::lossless) {
    stored.bits = static_cast<int>(sample * 8);
    // For 16-bit RGB the step is 2 * 3 = 6 bytes, so a row of 100 pixels takes 600.
    const size_t step = sample * static_cast<size_t>(picture.colours);
    stored.colour = deflate_rows(picture.colour, width * step, step);
    return stored;
  }
  // The JPEG is made from 8-bit samples, so stored.bits keeps its default of 8. The alpha, coded
  // above, may still have 16.
  if (sample == 2) {
    picture.colour = to_eight_bits(picture.colour);
  }
  stored.jpeg = true;
  stored.colour = faithful_jpeg(picture.colour, picture.width, picture.height, picture.colours);
  return stored;
}

stored_picture prepare_picture(std::span<const unsigned char> file, picture_storage storage) {
  // Taking more bytes than a short file has would be undefined, hence the smaller of the two
  // sizes.
  const picture_decoder decode =
      decoder_of(file.first(std::min(file.size(), picture_signature_size)));
  if (decode == nullptr) {
    fail(QCoreApplication::translate("picture", "it is none of the kinds decoded here"));
  }
  decoded_picture picture = decode(file);
  return store_picture(picture, storage);
}

}  // namespace quirefold
