#include "assembly/readers/png_passthrough.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>
#include <QString>

#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace quirefold {

namespace {

constexpr std::array<unsigned char, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t read_u32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

[[noreturn]] void damaged(const QString& reason) {
  fail(QCoreApplication::translate("png", "damaged PNG image: %1").arg(reason));
}

// `reason` is marked for translation where it is written.
[[noreturn]] void damaged(const char* reason) {
  damaged(QCoreApplication::translate("png", reason));
}

// Inflates the joined IDAT data without keeping the pixels and checks that
// it holds exactly `height` rows of `row_bytes` each, every one led by a
// valid filter type. This is what decoding would check, at a fraction of
// its cost, so that a damaged file is refused now instead of in a reader.
// Streamed through zlib, in bounded memory, and telling why it fails.
void check_streamed(const std::vector<std::span<const unsigned char>>& zlib, int rows,
                    std::size_t row_bytes) {
  const auto height = static_cast<std::uint32_t>(rows);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    damaged(QT_TRANSLATE_NOOP("png", "cannot start inflating its pixel data"));
  }
  const std::uint64_t expected = std::uint64_t{height} * (row_bytes + 1);
  std::array<unsigned char, 1 << 16> chunk{};
  std::uint64_t produced = 0;
  std::uint64_t next_row = 0;
  int status = Z_OK;
  bool bad_filter = false;
  std::size_t part = 0;
  while (status == Z_OK && !bad_filter) {
    if (stream.avail_in == 0 && part < zlib.size()) {
      stream.next_in = const_cast<unsigned char*>(zlib[part].data());
      stream.avail_in = static_cast<uInt>(zlib[part].size());
      ++part;
    }
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t got = chunk.size() - stream.avail_out;
    // Only the first byte of each row, its filter type, is looked at.
    for (; next_row < produced + got && next_row < expected; next_row += row_bytes + 1) {
      if (chunk[next_row - produced] > 4) {
        bad_filter = true;
        break;
      }
    }
    produced += got;
    if (status == Z_BUF_ERROR && (got > 0 || part < zlib.size())) {
      status = Z_OK;  // room or this chunk ran out, not the data: go on
    }
    if (produced > expected) {
      break;
    }
  }
  inflateEnd(&stream);
  if (bad_filter) {
    damaged(QT_TRANSLATE_NOOP("png", "a row of its pixel data has an unknown filter type"));
  }
  if (status != Z_STREAM_END) {
    damaged(status == Z_DATA_ERROR ? QT_TRANSLATE_NOOP("png", "its pixel data is corrupt")
                                   : QT_TRANSLATE_NOOP("png", "its pixel data is cut off"));
  }
  if (produced != expected) {
    damaged(QT_TRANSLATE_NOOP("png", "its pixel data does not match the image's size"));
  }
}

struct decompressor_drop {
  void operator()(libdeflate_decompressor* decompressor) const noexcept {
    libdeflate_free_decompressor(decompressor);
  }
};

// libdeflate inflates a whole buffer at once into one of known size, in a
// fraction of zlib's time; the buffers are kept from one file to the next.
struct whole_inflate {
  std::unique_ptr<libdeflate_decompressor, decompressor_drop> decompressor{
      libdeflate_alloc_decompressor()};
  std::vector<unsigned char> joined;
  std::vector<unsigned char> rows;
};

// What check_streamed takes: its block and zlib's state and window.
constexpr std::uint64_t streamed_check_bytes = std::uint64_t{1} << 17;

// Pixel data up to this size is inflated at once; larger data is streamed,
// so that a huge image of few bytes takes no more memory than a small one.
constexpr std::uint64_t whole_inflate_limit = std::uint64_t{64} << 20;

// The check of check_streamed, at once; false when the data fails it or
// cannot be inflated at once.
bool passes_whole(const std::vector<std::span<const unsigned char>>& zlib, std::size_t zlib_size,
                  std::size_t row_bytes, std::uint64_t expected) {
  thread_local whole_inflate scratch;
  if (!scratch.decompressor) {
    return false;
  }
  const unsigned char* data = zlib.front().data();
  if (zlib.size() > 1) {
    scratch.joined.resize(zlib_size);
    std::size_t at = 0;
    for (const auto& part : zlib) {
      std::memcpy(scratch.joined.data() + at, part.data(), part.size());
      at += part.size();
    }
    data = scratch.joined.data();
  }
  scratch.rows.resize(std::size_t(expected));
  std::size_t produced = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress(scratch.decompressor.get(), data, zlib_size, scratch.rows.data(),
                                 scratch.rows.size(), &produced);
  bool passed = result == LIBDEFLATE_SUCCESS && produced == expected;
  for (std::size_t row = 0; passed && row < produced; row += row_bytes + 1) {
    passed = scratch.rows[row] <= 4;
  }
  // Kept for the next file up to the size of a large photo's rows, not
  // for the rest of the process after one huge image.
  constexpr std::size_t kept_limit = std::size_t{16} << 20;
  if (scratch.rows.capacity() > kept_limit) {
    scratch.rows = {};
  }
  if (scratch.joined.capacity() > kept_limit) {
    scratch.joined = {};
  }
  return passed;
}

void check_pixel_data(const std::vector<std::span<const unsigned char>>& zlib,
                      std::size_t zlib_size, int height, std::size_t row_bytes) {
  const std::uint64_t expected = std::uint64_t(height) * (row_bytes + 1);
  if (expected <= whole_inflate_limit && passes_whole(zlib, zlib_size, row_bytes, expected)) {
    return;
  }
  // Slower, but it says what is wrong (a cut-off stream and a corrupt one
  // are alike to libdeflate), and holds no image in memory.
  check_streamed(zlib, height, row_bytes);
}

}  // namespace

std::uint64_t png_check_bytes(const png_pixels& pixels) {
  const std::uint64_t expected = std::uint64_t(pixels.height) * (pixels.row_bytes + 1);
  if (expected > whole_inflate_limit) {
    return streamed_check_bytes;
  }
  return expected + (pixels.zlib.size() > 1 ? pixels.zlib_size : 0);
}

void check_png_rows(const png_pixels& pixels) {
  check_pixel_data(pixels.zlib, pixels.zlib_size, pixels.height, pixels.row_bytes);
}

std::optional<png_pixels> png_passthrough(std::span<const unsigned char> file,
                                          bool check_carried_rows) {
  if (file.size() < png_signature.size() ||
      std::memcmp(file.data(), png_signature.data(), png_signature.size()) != 0) {
    damaged(QT_TRANSLATE_NOOP("png", "no PNG signature"));
  }
  png_pixels pixels;
  int color_type = -1;
  int interlace = 0;
  bool transparency = false;
  bool ended = false;
  bool idat_done = false;
  std::size_t at = png_signature.size();
  while (!ended) {
    if (file.size() - at < 12) {
      damaged(QT_TRANSLATE_NOOP("png", "the file ends before its IEND chunk"));
    }
    const std::uint32_t length = read_u32(file.data() + at);
    const unsigned char* type = file.data() + at + 4;
    if (length > file.size() - at - 12) {
      damaged(QT_TRANSLATE_NOOP("png", "a chunk is cut off"));
    }
    const unsigned char* data = type + 4;
    const std::uint32_t stored_crc = read_u32(data + length);
    const std::uint32_t crc = libdeflate_crc32(0, type, 4 + std::size_t{length});
    if (crc != stored_crc) {
      damaged(QCoreApplication::translate("png", "the checksum of chunk \"%1\" is wrong")
                  .arg(QString::fromLatin1(reinterpret_cast<const char*>(type), 4)));
    }
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (at == png_signature.size()) {
      if (name != "IHDR" || length != 13) {
        damaged(QT_TRANSLATE_NOOP("png", "it does not start with an IHDR chunk"));
      }
      pixels.width = static_cast<int>(read_u32(data));
      pixels.height = static_cast<int>(read_u32(data + 4));
      pixels.bits_per_component = data[8];
      color_type = data[9];
      interlace = data[12];
      if (pixels.width <= 0 || pixels.height <= 0) {
        damaged(QT_TRANSLATE_NOOP("png", "its width or height is zero or too large"));
      }
    } else if (name == "IDAT") {
      if (idat_done) {
        damaged(QT_TRANSLATE_NOOP("png", "its IDAT chunks are not consecutive"));
      }
      pixels.zlib.emplace_back(data, length);
      pixels.zlib_size += length;
    } else {
      if (!pixels.zlib.empty()) {
        idat_done = true;
      }
      if (name == "tRNS") {
        transparency = true;
      } else if (name == "IEND") {
        ended = true;
      }
    }
    at += 12 + std::size_t{length};
  }
  if (pixels.zlib.empty()) {
    damaged(QT_TRANSLATE_NOOP("png", "it has no pixel data"));
  }
  // Samples per pixel of each PNG colour type: grey, -, RGB, palette,
  // grey and alpha, -, RGB and alpha.
  constexpr std::array<int, 7> channels{1, 0, 3, 1, 2, 0, 4};
  if (color_type < 0 || color_type > 6 || channels[std::size_t(color_type)] == 0) {
    damaged(QT_TRANSLATE_NOOP("png", "it has an invalid colour type"));
  }
  const int bits = pixels.bits_per_component;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
    damaged(QT_TRANSLATE_NOOP("png", "it has an invalid bit depth"));
  }
  if (interlace != 0) {
    return std::nullopt;  // rows of seven passes: left to the decoder
  }
  const std::size_t row_bytes =
      (std::size_t(pixels.width) * std::size_t(channels[std::size_t(color_type)]) *
           std::size_t(bits) +
       7) /
      8;
  // The pixel data is checked against rows times row length: wide 16-bit
  // rows and many of them would overflow that size.
  if (row_bytes + 1 > std::numeric_limits<std::uint64_t>::max() / std::uint64_t(pixels.height)) {
    damaged(QT_TRANSLATE_NOOP("png", "its width or height is zero or too large"));
  }
  pixels.row_bytes = row_bytes;
  const bool carried = (color_type == 0 || color_type == 2) && !transparency;
  if (check_carried_rows || !carried) {
    check_pixel_data(pixels.zlib, pixels.zlib_size, pixels.height, row_bytes);
  }
  if (!carried) {
    return std::nullopt;
  }
  pixels.colors = channels[std::size_t(color_type)];
  return pixels;
}

}  // namespace quirefold
