/*
 * Builds small image files from one computed test pattern and checks what was really written. The
 * maker functions return closures that, given a fixture, write f.entry and keep their
 * intermediates in f.scratch; some also leave a ref-0 file there with the pixels a reader should
 * show. Files come either from command-line encoders and libheif, or byte by byte from the PNG,
 * JPEG, PNM and PDF writers here. The checker functions return closures that parse the file with
 * the small readers, or ask another program or library, and give an empty string for a match or a
 * description of what was found. The last part renders PDF pages and compares pictures. Failures
 * to make a file are mostly thrown as std::runtime_error, while a picture mismatch is reported
 * through gtest.
 */
#include "conformance_fixtures.h"

#include <avif/avif.h>
#include <libheif/heif.h>
#include <QColorSpace>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace quirefold::testing {

namespace {

using rgb16 = std::array<int, 3>;

// The 4 × 4 corner at the top left is pure red, so a flipped or rotated picture shows at once.
// Elsewhere the channels step by different amounts and wrap at 65536: pixel (4, 0) gives 4 * 1771
// + 300 = 7384, 4 * 97 + 5000 = 5388 and 4 * 1999 + 17 = 8013.
rgb16 pattern_pixel(int x, int y) {
  if (x < 4 && y < 4) {
    return {65535, 0, 0};
  }
  return {(x * 1771 + y * 13 + 300) % 65536, (y * 2851 + x * 97 + 5000) % 65536,
          ((x ^ y) * 1999 + 17) % 65536};
}

// A weighted mean with weights 2, 5 and 1 that sum to 8, so the result stays within 0 to 65535.
// The red corner becomes 65535 * 2 / 8 = 16383.
int pattern_grey(int x, int y) {
  const rgb16 p = pattern_pixel(x, y);
  return (p[0] * 2 + p[1] * 5 + p[2]) / 8;
}

// Opaque at the top, fading to fully clear at the bottom left.
int pattern_alpha(int x, int y, int height) {
  // The divisor is held to at least 1 so that a picture of one row does not divide by zero; that
  // row is then made fully opaque below. With 23 rows the fade runs from 65535 at y = 0 to 0 at y
  // = 22, where x = 36 still adds 36 * 211 = 7596.
  const int fade = (height - 1 - y) * 65535 / std::max(height - 1, 1);
  return height == 1 ? 65535 : std::min(65535, fade + x * 211);
}

// Most significant byte first, the order shared by PNG, JPEG and 16-bit PNM. Bits above the low 16
// are dropped.
void put16(QByteArray& out, int value) {
  out.append(char((value >> 8) & 0xff));
  out.append(char(value & 0xff));
}

// Does no bounds check of its own: the caller must make sure that at + 1 lies inside the data.
int read16(const QByteArray& data, qsizetype at, bool little_endian = false) {
  // The cast to unsigned char comes first because a plain char may be signed, and a byte such as
  // 0xff would otherwise widen to -1 and fill the upper bits.
  const auto byte = [&](qsizetype i) { return int(static_cast<unsigned char>(data[at + i])); };
  return little_endian ? byte(0) | (byte(1) << 8) : (byte(0) << 8) | byte(1);
}

// Joins two 16-bit halves, and only their order depends on the byte order. The little-endian bytes
// 08 00 00 00 give first = 8 and second = 0, hence 8. The caller must have four bytes available at
// `at`.
quint32 read32(const QByteArray& data, qsizetype at, bool little_endian = false) {
  const quint32 first = quint32(read16(data, at, little_endian));
  const quint32 second = quint32(read16(data, at + 2, little_endian));
  return little_endian ? first | (second << 16) : (first << 16) | second;
}

// One row of PNG samples packed at `depth` bits, led by filter type 0.
QByteArray packed_row(const std::vector<int>& samples, int depth) {
  QByteArray row(1, '\0');
  if (depth == 16) {
    // 16-bit samples are whole bytes already, so they skip the bit buffer below, which flushes at
    // exactly 8 bits.
    for (int sample : samples) {
      put16(row, sample);
    }
    return row;
  }
  int bits = 0;
  int used = 0;
  for (int sample : samples) {
    // Each sample must fit in `depth` bits, or it would spill into its neighbour. Depths of 1, 2,
    // 4 and 8 divide 8, so `used` lands on 8 exactly and a sample never straddles two bytes.
    bits = (bits << depth) | sample;
    used += depth;
    if (used == 8) {
      row.append(char(bits));
      bits = 0;
      used = 0;
    }
  }
  if (used > 0) {
    // The last partial byte is filled from the high end, with zeros below. At depth 1 a row of 37
    // samples gives four full bytes and 5 bits left, shifted up by 3.
    row.append(char(bits << (8 - used)));
  }
  return row;
}

// Writes bits most significant first, with a zero byte after each 0xff.
class entropy_writer {
 public:
  // Takes the low `count` bits of `value`, highest first; bits left over wait in byte_ for the
  // next call.
  void put(int value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = (byte_ << 1) | ((value >> i) & 1);
      if (++used_ == 8) {
        out_.append(char(byte_));
        if (byte_ == 0xff) {
          // Inside JPEG scan data 0xff would begin a marker, so a zero after it tells the decoder
          // that it is plain data.
          out_.append('\0');
        }
        byte_ = 0;
        used_ = 0;
      }
    }
  }
  QByteArray finish() {
    while (used_ != 0) {
      // Padding with ones is what JPEG asks for. It goes through put() so that a last byte padded
      // to 0xff gets its zero too. If the bits already end on a byte boundary, nothing is added.
      put(1, 1);
    }
    return out_;
  }

 private:
  QByteArray out_;
  int byte_ = 0;
  int used_ = 0;
};

// A difference as JPEG codes it: its magnitude category and extra bits.
int category(int difference) {
  int size = 0;
  for (int magnitude = std::abs(difference); magnitude != 0; magnitude >>= 1) {
    ++size;
  }
  return size;
}

// The size itself serves as the Huffman code, because flat_huffman_table() lists symbols 0, 1, 2
// and so on at one length, and JPEG then hands out codes counting up from 0. `code_length` must
// therefore equal the one given to that table.
void put_difference(entropy_writer& out, int difference, int code_length) {
  const int size = category(difference);
  out.put(size, code_length);
  // Size 0 needs no extra bits, and lossless JPEG defines size 16 as one single difference, so it
  // has none either.
  if (size > 0 && size < 16) {
    // A negative difference is stored offset so that its top bit is 0: -5 has size 3 and becomes
    // -5 + 8 - 1 = 2, written 010, while +5 is written 101.
    out.put(difference >= 0 ? difference : difference + (1 << size) - 1, size);
  }
}

// The length field counts its own two bytes but not the marker, hence the + 2. It has 16 bits, so
// the body may hold at most 65533 bytes.
QByteArray segment(int marker, const QByteArray& body) {
  QByteArray out;
  out.append('\xff');
  out.append(char(marker));
  put16(out, int(body.size()) + 2);
  return out + body;
}

// A Huffman table giving each of `symbols` a code of the same length.
QByteArray flat_huffman_table(int table_class, int symbols, int code_length) {
  QByteArray body;
  body.append(char(table_class << 4));
  for (int length = 1; length <= 16; ++length) {
    body.append(char(length == code_length ? symbols : 0));
  }
  for (int symbol = 0; symbol < symbols; ++symbol) {
    body.append(char(symbol));
  }
  return segment(0xc4, body);
}

// Puts the whole command line in the message, so that a failing fixture can be repeated by hand.
// It never returns, which lets run_program() go on without a result on the failing paths.
[[noreturn]] void program_failed(const QString& program, const QStringList& arguments,
                                 const QString& reason) {
  throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                            QStringLiteral(": ") + reason)
                               .toStdString());
}

}  // namespace

// Runs the program directly rather than through a shell, so arguments need no quoting and
// parentheses reach ImageMagick as they are. Returns standard output; failing to start, running
// past 60 seconds, crashing or a nonzero exit code throws.
QByteArray run_program(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted() || !process.waitForFinished(60000)) {
    // The child is ended and waited for before the throw, so that a hung encoder does not go on
    // writing into the scratch directory.
    process.kill();
    process.waitForFinished();
    program_failed(program, arguments, QStringLiteral("did not run: ") + process.errorString());
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    program_failed(program, arguments,
                   QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
  }
  return process.readAllStandardOutput();
}

// A largest sample of 65535 makes the samples two bytes wide, most significant first, so put16()
// fits without change.
QByteArray pattern_ppm(int width, int height) {
  QByteArray out = QStringLiteral("P6\n%1 %2\n65535\n").arg(width).arg(height).toLatin1();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int sample : pattern_pixel(x, y)) {
        put16(out, sample);
      }
    }
  }
  return out;
}

QByteArray png_file(const png_layout& layout) {
  const int depth = layout.bit_depth;
  const int top = (1 << depth) - 1;
  const int colors = 1 << std::min(depth, 8);
  // Keeps the top `depth` bits of a 16-bit sample: 65535 becomes 255 at depth 8 and 1 at depth 1,
  // and at depth 16 the shift is 0.
  const auto scaled = [&](int sample16) { return sample16 >> (16 - depth); };
  // The transparent colour is the one the pattern has at (5, 5), outside the red corner. The same
  // function feeds both the pixels and the tRNS chunk, so the two agree at each depth.
  const auto key = [&](int c) {
    return layout.color_type == 0 ? scaled(pattern_grey(5, 5)) : scaled(pattern_pixel(5, 5)[c]);
  };
  // The samples of pixel (x, y), alpha last.
  const auto pixel = [&](int x, int y) {
    std::vector<int> samples;
    switch (layout.color_type) {
      case 0:
      case 4:
        samples.push_back(scaled(pattern_grey(x, y)));
        break;
      case 2:
      case 6:
        for (int sample : pattern_pixel(x, y)) {
          samples.push_back(scaled(sample));
        }
        break;
      case 3:
        // The corner takes the last palette entry, and the other pixels run through the indices
        // modulo the palette size, so that no index points past the PLTE written below.
        samples.push_back(x < 4 && y < 4 ? colors - 1
                                         : (x * 5 + y * 3 + (x / 4) * (y / 4)) % colors);
        break;
    }
    // Along diagonals, two pixels of each four are overwritten: those with (x + y) % 4 == 0 get
    // the exact key. Those with remainder 1 get it too, except at 16 bits, where they differ from
    // it. Palette images are left out, as their transparency comes from an alpha table instead.
    if (layout.transparency && layout.color_type != 3 && (x + y) % 4 < 2) {
      for (std::size_t c = 0; c < samples.size(); ++c) {
        samples[c] = key(int(c));
        // A near miss: the key's high byte with another low byte.
        if (depth == 16 && (x + y) % 4 == 1) {
          // Only the low byte changes, so a reader that cuts samples to 8 bits before comparing
          // them with the key would wrongly make these pixels transparent.
          samples[c] ^= 0x5a;
        }
      }
    }
    if (layout.color_type == 4 || layout.color_type == 6) {
      samples.push_back(scaled(pattern_alpha(x, y, layout.height)));
    }
    return samples;
  };
  // One filtered row holding the pixels x0, x0 + dx and so on. Plain files call it with 0 and 1,
  // interlaced ones with the start and step of a pass.
  const auto row_of = [&](int y, int x0, int dx) {
    std::vector<int> samples;
    for (int x = x0; x < layout.width; x += dx) {
      for (int sample : pixel(x, y)) {
        // packed_row() relies on samples that fit in `depth` bits; the clamp holds them to that.
        samples.push_back(std::min(sample, top));
      }
    }
    return packed_row(samples, depth);
  };
  QByteArray rows;
  if (!layout.interlaced) {
    for (int y = 0; y < layout.height; ++y) {
      rows += row_of(y, 0, 1);
    }
  } else {
    // Adam7: {x0, y0, dx, dy} of each pass.
    constexpr int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& pass : passes) {
      // A pass without columns must add no bytes at all, while row_of() would still return a lone
      // filter byte for each row. In a picture one pixel wide, the passes starting at x = 4, 2 and
      // 1 are skipped. A pass without rows needs no test, as its loop does not run.
      if (pass[0] >= layout.width) {
        continue;
      }
      for (int y = pass[1]; y < layout.height; y += pass[3]) {
        rows += row_of(y, pass[0], pass[2]);
      }
    }
  }
  // The layout's own chunks go ahead of PLTE and tRNS, because PNG wants chunks such as iCCP
  // before the palette, and tRNS after it.
  std::vector<png_chunk> chunks = layout.chunks;
  if (layout.color_type == 3) {
    QByteArray palette;
    QByteArray alpha;
    for (int i = 0; i < colors; ++i) {
      palette.append(char((i * 73 + 40) % 256));
      palette.append(char((i * 151 + 90) % 256));
      palette.append(char((i * 29 + 200) % 256));
      // Entry 0 is fully clear, entry 1 fully opaque, and later ones lie between by wrapping:
      // entry 2 gets 194. Even a two-colour palette thus has both extremes.
      alpha.append(char(i == 1 ? 255 : (i * 97) % 256));
    }
    chunks.push_back({"PLTE", palette});
    if (layout.transparency) {
      chunks.push_back({"tRNS", alpha});
    }
  } else if (layout.transparency) {
    QByteArray color;
    for (int c = 0; c < (layout.color_type == 0 ? 1 : 3); ++c) {
      // tRNS stores 16 bits for each channel whatever the bit depth, with the value itself in the
      // low bits: one for grey, three for RGB.
      put16(color, key(c));
    }
    chunks.push_back({"tRNS", color});
  }
  return make_png(layout.width, layout.height, depth, layout.color_type, rows, chunks,
                  layout.interlaced ? 1 : 0);
}

// Each 8 × 8 block has one flat value, taken from `value`(block column, block row, component), so
// only DC coefficients are coded and no encoder is needed. `value` must stay within 0 to
// 2^precision - 1. A negative `adobe_transform` leaves the Adobe marker out.
QByteArray block_jpeg(int width, int height, int precision, int components,
                      const std::function<int(int, int, int)>& value, int adobe_transform) {
  QByteArray out("\xff\xd8", 2);
  if (adobe_transform >= 0) {
    QByteArray adobe("Adobe");
    put16(adobe, 100);  // version
    put16(adobe, 0);    // flags
    put16(adobe, 0);
    // The transform is byte 11 of the body, after the 5 letters and three 16-bit fields;
    // read_jpeg_frame() picks it up from there.
    adobe.append(char(adobe_transform));
    out += segment(0xee, adobe);
  }
  // A DC step of 8 makes the quantised DC the block's sample itself.
  QByteArray quantisation(1, '\0');
  quantisation.append('\x08');
  quantisation.append(QByteArray(63, '\x01'));
  out += segment(0xdb, quantisation);
  QByteArray frame;
  frame.append(char(precision));
  put16(frame, height);
  put16(frame, width);
  frame.append(char(components));
  for (int c = 0; c < components; ++c) {
    frame.append(char(c + 1));
    // Sampling of 1 × 1 for each component, so one coded unit holds exactly one block of each,
    // which is the order of the loops below.
    frame.append('\x11');
    frame.append('\0');
  }
  // Baseline SOF0 allows only 8-bit samples, so 12-bit ones need the extended sequential SOF1.
  out += segment(precision == 8 ? 0xc0 : 0xc1, frame);
  out += flat_huffman_table(0, 16, 5);  // DC sizes 0..15
  out += flat_huffman_table(1, 1, 1);   // AC: only end-of-block
  QByteArray scan;
  scan.append(char(components));
  for (int c = 0; c < components; ++c) {
    scan.append(char(c + 1));
    scan.append('\0');
  }
  // Covers coefficients 0 to 63 in one pass. The length is given because the bytes include zeros,
  // at which a plain C string would end.
  scan.append("\x00\x3f\x00", 3);
  out += segment(0xda, scan);
  entropy_writer entropy;
  // JPEG codes each DC as the difference from the previous block of the same component, so one
  // running value is kept for each, starting at 0.
  std::vector<int> previous(std::size_t(components), 0);
  const int level = 1 << (precision - 1);
  // Rounds up so that partial blocks at the right and bottom edges are coded as well: 37 × 23
  // pixels take 5 × 3 blocks.
  for (int by = 0; by < (height + 7) / 8; ++by) {
    for (int bx = 0; bx < (width + 7) / 8; ++bx) {
      for (int c = 0; c < components; ++c) {
        // JPEG centres samples on zero before the transform: at 8 bits a sample of 128 gives a DC
        // of 0, and at 12 bits the middle is 2048.
        const int dc = value(bx, by, c) - level;
        put_difference(entropy, dc - previous[std::size_t(c)], 5);
        previous[std::size_t(c)] = dc;
        // The AC table has one symbol with a one-bit code, 0, so a single zero bit ends the block
        // with its 63 other coefficients at zero.
        entropy.put(0, 1);  // end of block
      }
    }
  }
  return out + entropy.finish() + QByteArray("\xff\xd9", 2);
}

// `samples` holds one byte for each pixel, row after row without padding, and must contain width *
// height bytes. The result is a single-component SOF3 file.
QByteArray lossless_jpeg(int width, int height, const QByteArray& samples) {
  QByteArray out("\xff\xd8", 2);
  QByteArray frame;
  frame.append('\x08');
  put16(frame, height);
  put16(frame, width);
  frame.append("\x01\x01\x11\x00", 4);
  out += segment(0xc3, frame);
  out += flat_huffman_table(0, 17, 5);                              // difference sizes 0..16
  out += segment(0xda, QByteArray("\x01\x01\x00\x01\x00\x00", 6));  // predictor 1
  entropy_writer entropy;
  const auto at = [&](int x, int y) {
    return int(static_cast<unsigned char>(samples[qsizetype(y) * width + x]));
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Follows what predictor 1 means in JPEG: the left neighbour, in the first column the pixel
      // above, and for the very first pixel half the range, 128. A first sample of 255 is thus
      // coded as 127, of size 7. Any other choice here would make a decoder drift from the
      // samples.
      const int predicted = x > 0 ? at(x - 1, y) : y > 0 ? at(x, y - 1) : 128;
      put_difference(entropy, at(x, y) - predicted, 5);
    }
  }
  return out + entropy.finish() + QByteArray("\xff\xd9", 2);
}

namespace {

// Returns 0 when there is no orientation entry or the directory does not fit. The caller has
// already matched the 6-byte prefix.
int exif_orientation(const QByteArray& exif) {
  // "Exif\0\0", then a TIFF header and its first directory.
  const QByteArray tiff = exif.mid(6);
  if (tiff.size() < 8) {
    return 0;
  }
  const bool little = tiff.startsWith("II");
  const quint32 directory = read32(tiff, 4, little);
  if (directory + 2 > quint32(tiff.size())) {
    return 0;
  }
  const int count = read16(tiff, directory, little);
  for (int i = 0; i < count; ++i) {
    const qsizetype entry = directory + 2 + qsizetype(i) * 12;
    if (entry + 12 > tiff.size()) {
      return 0;
    }
    if (read16(tiff, entry, little) == 0x112) {
      // An entry has 2 bytes of tag, 2 of type, 4 of count and 4 of value. A short sits at the
      // start of the value field in either byte order, so two bytes at + 8 suffice.
      return read16(tiff, entry + 8, little);
    }
  }
  return 0;
}

}  // namespace

// Walks the header segments up to the first start of scan and gathers what it meets on the way.
// Entropy-coded data is never parsed, as it has no lengths to step over. A file that ends or
// breaks before the scan gives nullopt.
std::optional<jpeg_frame> read_jpeg_frame(const QByteArray& file) {
  if (!file.startsWith("\xff\xd8")) {
    return std::nullopt;
  }
  jpeg_frame frame;
  qsizetype at = 2;
  while (at + 4 <= file.size()) {
    if (file[at] != '\xff') {
      return std::nullopt;
    }
    const int marker = static_cast<unsigned char>(file[at + 1]);
    if (marker == 0xff) {
      ++at;  // fill byte
      continue;
    }
    const int length = read16(file, at + 2);
    if (length < 2 || at + 2 + length > file.size()) {
      return std::nullopt;
    }
    const QByteArray body = file.mid(at + 4, length - 2);
    const bool start_of_frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (start_of_frame && body.size() >= 6) {
      frame.sof = marker - 0xc0;
      frame.precision = static_cast<unsigned char>(body[0]);
      frame.height = read16(body, 1);
      frame.width = read16(body, 3);
      frame.components = static_cast<unsigned char>(body[5]);
    } else if (marker == 0xee && body.startsWith("Adobe") && body.size() >= 12) {
      frame.adobe_transform = static_cast<unsigned char>(body[11]);
    } else if (marker == 0xdd && body.size() >= 2) {
      frame.restart_interval = read16(body, 0);
    } else if (marker == 0xe1 && body.startsWith(QByteArray("Exif\0\0", 6))) {
      frame.exif_orientation = exif_orientation(body);
    } else if (marker == 0xda) {
      // A scan with no frame header before it is refused. The test depends on jpeg_frame::sof
      // starting below zero, since 0 is a real value, SOF0.
      return frame.sof >= 0 ? std::optional(frame) : std::nullopt;
    }
    // `length` already includes its own two bytes, so only the two marker bytes are added.
    at += 2 + length;
  }
  return std::nullopt;
}

// Steps from chunk to chunk and succeeds only on reaching IEND, so a file cut short gives nullopt.
// Checksums are not compared. Chunk names are kept in file order, repeats included.
std::optional<png_facts> read_png(const QByteArray& file) {
  if (!file.startsWith("\x89PNG\r\n\x1a\n")) {
    return std::nullopt;
  }
  png_facts facts;
  qsizetype at = 8;
  while (at + 12 <= file.size()) {
    const quint32 length = read32(file, at);
    // A chunk has 12 bytes besides its data: length, type and checksum. Subtracting them from what
    // is left, instead of adding to `length`, keeps a huge length from wrapping round the
    // comparison.
    if (length > quint32(file.size() - at - 12)) {
      return std::nullopt;
    }
    const QByteArray type = file.mid(at + 4, 4);
    const QByteArray data = file.mid(at + 8, qsizetype(length));
    facts.chunks.push_back(type);
    if (type == "IHDR" && length == 13) {
      facts.width = int(read32(data, 0));
      facts.height = int(read32(data, 4));
      facts.bit_depth = static_cast<unsigned char>(data[8]);
      facts.color_type = static_cast<unsigned char>(data[9]);
      facts.interlaced = data[12] != '\0';
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks at any byte, so it can only be
      // unpacked after joining them.
      facts.zlib += data;
    } else if (type == "IEND") {
      return facts;
    }
    at += 12 + qsizetype(length);
  }
  return std::nullopt;
}

// Follows the chain of directories and returns one entry for each page, or the pages read so far
// if a directory does not fit in the file.
std::vector<tiff_facts> read_tiff(const QByteArray& file) {
  std::vector<tiff_facts> pages;
  if (file.size() < 8 || !(file.startsWith("II*\0") || file.startsWith("MM\0*"))) {
    return pages;
  }
  const bool little = file.startsWith("II");
  quint32 directory = read32(file, 4, little);
  // An offset of 0 ends the chain. The limit of 100 pages stops a chain that links back to itself.
  while (directory != 0 && pages.size() < 100 && directory + 2 <= quint32(file.size())) {
    tiff_facts page;
    page.little_endian = little;
    const int count = read16(file, directory, little);
    if (directory + 2 + quint32(count) * 12 + 4 > quint32(file.size())) {
      break;
    }
    for (int i = 0; i < count; ++i) {
      const qsizetype entry = directory + 2 + qsizetype(i) * 12;
      const int tag = read16(file, entry, little);
      const int type = read16(file, entry + 2, little);
      const quint32 values = read32(file, entry + 4, little);
      // A short's value sits in the entry unless there are more than two.
      qsizetype first = entry + 8;
      if (type == 3 && values > 2) {
        // The four value bytes hold at most two shorts; beyond that they are an offset. The three
        // BitsPerSample values of an RGB image are therefore read elsewhere in the file, and only
        // the first of them is kept.
        first = read32(file, entry + 8, little);
      }
      if (first + 4 > file.size()) {
        // Only this entry is passed over; the page keeps its initial value for that tag.
        continue;
      }
      const int value = type == 4 ? int(read32(file, first, little)) : read16(file, first, little);
      switch (tag) {
        case 258:
          page.bits = value;
          break;
        case 259:
          page.compression = value;
          break;
        case 262:
          page.photometric = value;
          break;
        case 274:
          page.orientation = value;
          break;
        case 277:
          page.samples = value;
          break;
        case 284:
          page.planar = value;
          break;
        case 317:
          page.predictor = value;
          break;
        case 320:
          page.colormap = true;
          break;
        case 338:
          page.extra_samples = value;
          break;
        default:
          break;
      }
    }
    pages.push_back(page);
    // The offset of the next directory follows directly after the last 12-byte entry.
    directory = read32(file, directory + 2 + qsizetype(count) * 12, little);
  }
  return pages;
}

// Reads the header only and tells where the samples start. P7 files have named lines, the other
// kinds bare numbers in a fixed order.
std::optional<pnm_facts> read_pnm(const QByteArray& file) {
  pnm_facts facts;
  facts.magic = file.left(2);
  if (facts.magic.size() != 2 || facts.magic[0] != 'P') {
    return std::nullopt;
  }
  qsizetype at = 2;
  if (facts.magic == "P7") {
    const qsizetype end = file.indexOf("ENDHDR\n");
    if (end < 0) {
      return std::nullopt;
    }
    for (const QByteArray& line : file.mid(3, end - 3).split('\n')) {
      const QList<QByteArray> words = line.simplified().split(' ');
      // Keeps just the lines made of a name and one value, which passes over comments of other
      // lengths and empty lines.
      if (words.size() != 2) {
        continue;
      }
      const int number = words[1].toInt();
      if (words[0] == "WIDTH") facts.width = number;
      if (words[0] == "HEIGHT") facts.height = number;
      if (words[0] == "DEPTH") facts.depth = number;
      if (words[0] == "MAXVAL") facts.maxval = number;
      if (words[0] == "TUPLTYPE") facts.tupltype = words[1];
    }
    // The samples begin right after "ENDHDR\n", which is 7 bytes long.
    facts.data_offset = end + 7;
    return facts;
  }
  // Width, height and (but for bitmaps) the largest sample, comments between.
  const int fields = facts.magic == "P1" || facts.magic == "P4" ? 2 : 3;
  std::vector<int> numbers;
  while (int(numbers.size()) < fields && at < file.size()) {
    const char c = file[at];
    if (c == '#') {
      while (at < file.size() && file[at] != '\n') {
        ++at;
      }
    } else if (c >= '0' && c <= '9') {
      int number = 0;
      while (at < file.size() && file[at] >= '0' && file[at] <= '9') {
        number = number * 10 + (file[at] - '0');
        ++at;
      }
      numbers.push_back(number);
      // Leaves `at` on the byte after the last digit instead of stepping past it; the data offset
      // below counts on this for the last number.
      continue;
    }
    ++at;
  }
  if (int(numbers.size()) < fields) {
    return std::nullopt;
  }
  facts.width = numbers[0];
  facts.height = numbers[1];
  // Bitmaps state no largest sample, so 1 stands in for it.
  facts.maxval = fields == 3 ? numbers[2] : 1;
  facts.depth = facts.magic == "P3" || facts.magic == "P6" ? 3 : 1;
  // Exactly one whitespace byte parts the header from binary samples; skipping more could eat
  // sample bytes that look like blanks. In "P6\n37 23\n65535\n" the last digit is byte 13, `at` is
  // 14 and the data starts at 15.
  facts.data_offset = at + 1;
  return facts;
}

// A PDF of one page filled by one uncompressed image. `page` is in points; `cmyk` holds four bytes
// for each pixel, so width * height * 4 bytes are needed.
QByteArray cmyk_image_pdf(QSizeF page, int width, int height, const QByteArray& cmyk) {
  const QString size =
      QStringLiteral("%1 %2").arg(page.width(), 0, 'f', 4).arg(page.height(), 0, 'f', 4);
  // PDF draws an image into the unit square, so this matrix stretches it over the whole page.
  const QByteArray content = QStringLiteral("q %1 0 0 %2 0 0 cm /I Do Q\n")
                                 .arg(page.width(), 0, 'f', 4)
                                 .arg(page.height(), 0, 'f', 4)
                                 .toLatin1();
  // The position in the list sets the object number, counting from 1, and the references such as
  // "4 0 R" are written out to match. Reordering the list means changing them too.
  const QList<QByteArray> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size.toLatin1() +
          "] /Resources << /XObject << /I 4 0 R >> >> /Contents 5 0 R >>",
      QStringLiteral("<< /Type /XObject /Subtype /Image /Width %1 /Height %2 /ColorSpace "
                     "/DeviceCMYK /BitsPerComponent 8 /Length %3 >>\nstream\n")
              .arg(width)
              .arg(height)
              .arg(cmyk.size())
              .toLatin1() +
          cmyk + "\nendstream",
      QStringLiteral("<< /Length %1 >>\nstream\n").arg(content.size()).toLatin1() + content +
          "endstream",
  };
  QByteArray pdf("%PDF-1.4\n");
  std::vector<qsizetype> offsets;
  for (qsizetype i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, as the cross-reference table must point
    // at its first byte.
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype offset : offsets) {
    // PDF wants table entries of exactly 20 bytes: 10 digits, then the 10 characters of " 00000 n
    // \n", where the blank before the newline counts.
    pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

// ---- Making the files

namespace {

// The common source of the makers. Its 37 × 23 pixels are unequal and not multiples of 8, so
// swapped sides and partial blocks at the edges show up. Each call writes the same bytes to the
// same path again.
QString pattern_file(const fixture& f) {
  const QString path = f.scratch + QStringLiteral("/pattern.ppm");
  write_bytes(path, pattern_ppm(37, 23));
  return path;
}

// Ink of each 8 × 8 block of the hand-made CMYK JPEGs.
int block_ink(int bx, int by, int c) {
  // For the 5 × 3 blocks of a 37 × 23 image the largest values are 240, 200, 240 and 160, so the
  // wrap at 256 does not come into play there.
  const int ink[4] = {bx * 60, by * 100, (bx + by) * 40, bx * by * 20};
  return ink[c] % 256;
}

std::string number(int value) { return std::to_string(value); }

}  // namespace

void magick(const QStringList& arguments) { run_program(QStringLiteral("convert"), arguments); }

// The pattern written by ImageMagick with `options`.
maker converted(const QStringList& options) {
  return [options](const fixture& f) {
    magick(QStringList{pattern_file(f)} + options + QStringList{f.entry});
  };
}

// The same with an alpha channel: opaque at the top, clear at the bottom.
maker converted_with_alpha(const QStringList& options) {
  return [options](const fixture& f) {
    // CopyOpacity takes the mask's brightness as the new alpha, provided the mask has no alpha of
    // its own, hence "-alpha off". The gradient's size must equal that of pattern_file().
    magick(QStringList{pattern_file(f), "(", "-size", "37x23", "gradient:white-black", ")",
                       "-alpha", "off", "-compose", "CopyOpacity", "-composite"} +
           options + QStringList{f.entry});
  };
}

// The pattern written by ImageMagick as `format` (ImageMagick's name for a
// variant that the entry's extension does not select).
maker converted_as(const QString& format, const QStringList& options) {
  return [format, options](const fixture& f) {
    magick(QStringList{pattern_file(f)} + options +
           QStringList{format + QLatin1Char(':') + f.entry});
  };
}

// A JPEG by ImageMagick, then rewritten without loss by jpegtran.
maker transcoded(const QStringList& jpegtran_options) {
  return [jpegtran_options](const fixture& f) {
    const QString base = f.scratch + QStringLiteral("/base.jpg");
    // Reduced to 8 bits because ordinary JPEG takes no more, and written to scratch so that
    // jpegtran never reads and writes the same file.
    magick({pattern_file(f), "-depth", "8", "-quality", "90", base});
    run_program(QStringLiteral("jpegtran"),
                jpegtran_options + QStringList{"-outfile", f.entry, base});
  };
}

// A JPEG by libjpeg's own cjpeg.
maker cjpeg(const QStringList& options) {
  return [options](const fixture& f) {
    const QString base = f.scratch + QStringLiteral("/base.ppm");
    magick({pattern_file(f), "-depth", "8", base});
    run_program(QStringLiteral("cjpeg"), options + QStringList{"-outfile", f.entry, base});
  };
}

maker exif_oriented(int orientation) {
  return [orientation](const fixture& f) {
    const QString base = f.scratch + QStringLiteral("/base.jpg");
    magick({pattern_file(f), "-depth", "8", "-quality", "92", base});
    write_bytes(f.entry, with_exif_orientation(read_bytes(base), char(orientation)));
  };
}

// `arguments` is a template in which IN and OUT stand for the source PNG and the entry. They are
// replaced inside longer arguments as well, so no other argument may contain those capitals.
// `options` go to ImageMagick for the source, not to `program`.
maker encoded_by(const QString& program, const QStringList& arguments, const QStringList& options,
                 bool alpha) {
  return [=](const fixture& f) {
    const QString source = f.scratch + QStringLiteral("/source.png");
    (alpha ? converted_with_alpha(options) : converted(options))({source, f.scratch});
    QStringList filled = arguments;
    filled.replaceInStrings(QStringLiteral("IN"), source);
    filled.replaceInStrings(QStringLiteral("OUT"), f.entry);
    run_program(program, filled);
  };
}

// The caller owns the returned picture and has to release it with heif_image_release().
heif_image* heif_rgb_picture(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  heif_image* picture = nullptr;
  heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                    &picture);
  heif_image_add_plane(picture, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
  for (int y = 0; y < rgb.height(); ++y) {
    // Copied row by row because libheif chooses its own stride and QImage pads its lines, so
    // neither buffer need be one tight block.
    std::copy_n(rgb.constScanLine(y), rgb.width() * 3, plane + y * stride);
  }
  return picture;
}

// Collects the file in memory: libheif hands its output to the callback, which finds the byte
// array through the last pointer. The context stays with the caller.
QByteArray heif_written(heif_context* context) {
  QByteArray out;
  heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* target) {
                       static_cast<QByteArray*>(target)->append(static_cast<const char*>(data),
                                                                qsizetype(size));
                       return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                     }};
  heif_context_write(context, &writer, &out);
  return out;
}

// Encodes through libheif directly, so that the bit depth and the stated range are under control.
// The reference is computed from the 16-bit source, not from the coded values, and so is the same
// for full and limited range.
maker grey_heif(bool av1, int bits, bool full_range) {
  return [=](const fixture& f) {
    const QString grey = f.scratch + QStringLiteral("/grey.pgm");
    magick({pattern_file(f), "-colorspace", "gray", "-depth", "16", grey});
    const QByteArray pgm = read_bytes(grey);
    const auto facts = read_pnm(pgm);
    // The loop below reads two bytes a sample from data_offset, so any other kind of file has to
    // be turned away first.
    if (!facts || facts->magic != "P5" || facts->maxval != 65535) {
      throw std::runtime_error("ImageMagick wrote no 16-bit PGM");
    }
    const int width = facts->width;
    const int height = facts->height;
    heif_image* picture = nullptr;
    heif_image_create(width, height, heif_colorspace_monochrome, heif_chroma_monochrome, &picture);
    heif_image_add_plane(picture, heif_channel_Y, width, height, bits);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(picture, heif_channel_Y, &stride);
    const double max = (1 << bits) - 1;
    // Limited range puts black at 16 and white at 16 + 219 = 235 for 8 bits, and scales both by
    // 2^(bits - 8): at 10 bits black is 64 and white 64 + 876 = 940.
    const double black = full_range ? 0 : 16 << (bits - 8);
    const double span = full_range ? max : 219 << (bits - 8);
    QByteArray reference =
        "P6\n" + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const qsizetype at = facts->data_offset + (qsizetype(y) * width + x) * 2;
        const double level = (uchar(pgm[at]) << 8 | uchar(pgm[at + 1])) / 65535.0;  // 0 to 1
        const auto code = static_cast<std::uint16_t>(std::lround(black + level * span));
        if (bits == 8) {
          plane[y * stride + x] = static_cast<uint8_t>(code);
        } else {
          // Above 8 bits libheif keeps each sample in two bytes of the machine's own order; memcpy
          // stores them without assuming that the address is aligned.
          std::memcpy(plane + y * stride + x * 2, &code, 2);
        }
        reference.append(3, char(std::lround(level * 255)));
      }
    }
    write_bytes(f.scratch + QStringLiteral("/ref-0.ppm"), reference);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = full_range ? 1 : 0;
    heif_image_set_nclx_color_profile(picture, nclx);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                        &encoder);
    heif_encoder_set_lossy_quality(encoder, 80);
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The options hold only a pointer to the profile, so it may be freed only after the encoding
    // call.
    options->output_nclx_profile = nclx;
    // The range stated in a colr box, as HEIC without it leaves it to the
    // HEVC stream, which libheif 1.15 does not read.
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    const heif_error encoded =
        heif_context_encode_image(context, picture, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    heif_image_release(picture);
    heif_encoder_release(encoder);
    // The message lives in the context.
    const std::string refused = encoded.code == heif_error_Ok ? "" : encoded.message;
    if (encoded.code == heif_error_Ok) {
      heif_context_write_to_file(context, f.entry.toLocal8Bit().constData());
    }
    heif_context_free(context);
    if (encoded.code != heif_error_Ok) {
      // Thrown only after the libheif objects are released, so a refused encoding leaks nothing.
      throw std::runtime_error("libheif did not encode it: " + refused);
    }
  };
}

// The frames of an animation: the pattern, then its negative, as 8-bit
// PNGs in `scratch`; the first is ref-0.ppm too.
std::pair<QString, QString> two_frames(const fixture& f) {
  const QString first = f.scratch + QStringLiteral("/first.png");
  const QString second = f.scratch + QStringLiteral("/second.png");
  magick({pattern_file(f), "-depth", "8", first});
  magick({pattern_file(f), "-depth", "8", "-negate", second});
  magick({first, f.scratch + QStringLiteral("/ref-0.ppm")});
  return {first, second};
}

// Lossless, so the first frame can be held against ref-0.ppm without coding loss.
maker animated_webp() {
  return [](const fixture& f) {
    const auto [first, second] = two_frames(f);
    run_program(QStringLiteral("img2webp"),
                {"-loop", "0", "-lossless", first, "-d", "100", second, "-o", f.entry});
  };
}

// Three frames: the pattern, its negative and the pattern flipped top to bottom. `arguments` go to
// avifenc ahead of the frame names.
maker animated_avif(const QStringList& arguments, bool alpha) {
  return [=](const fixture& f) {
    QStringList frames;
    const QStringList turns[] = {{}, {"-negate"}, {"-flip"}};
    for (const QStringList& turn : turns) {
      // The list's length before the append numbers the file, giving frame-0.png to frame-2.png;
      // frames.back() below is the name just added.
      frames << f.scratch + QStringLiteral("/frame-%1.png").arg(frames.size());
      const QStringList options = QStringList{"-depth", "8"} + turn;
      (alpha ? converted_with_alpha(options)
             : converted(options + QStringList{"-alpha", "off"}))({frames.back(), f.scratch});
    }
    run_program(QStringLiteral("avifenc"), arguments + frames + QStringList{f.entry});
  };
}

maker animated_jxl() {
  return [](const fixture& f) {
    const auto [first, second] = two_frames(f);
    const QString gif = f.scratch + QStringLiteral("/frames.gif");
    // The delay stands before the images because ImageMagick applies it to those read after it; 50
    // hundredths make half a second a frame.
    magick({"-delay", "50", first, second, "-loop", "0", gif});
    // The first frame as the GIF's palette left it.
    magick({gif + QStringLiteral("[0]"), f.scratch + QStringLiteral("/ref-0.ppm")});
    run_program(QStringLiteral("cjxl"), {gif, f.entry});
  };
}

maker webp_turned_by_exif() {
  return [](const fixture& f) {
    const QString plain = f.scratch + QStringLiteral("/plain.webp");
    const QString exif = f.scratch + QStringLiteral("/exif.bin");
    const QString stored = f.scratch + QStringLiteral("/stored.png");
    magick({pattern_file(f), "-depth", "8", stored});
    run_program(QStringLiteral("cwebp"), {"-quiet", "-lossless", stored, "-o", plain});
    // A big-endian TIFF header, one entry: Orientation (SHORT) = 6.
    write_bytes(exif, QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
                                 "\0\0\0\0",
                                 26));
    run_program(QStringLiteral("webpmux"), {"-set", "exif", exif, plain, "-o", f.entry});
    // Orientation 6 asks the viewer for a quarter turn clockwise, so the reference is turned and
    // measures 23 × 37 while the stored picture stays 37 × 23.
    magick({stored, "-rotate", "90", f.scratch + QStringLiteral("/ref-0.ppm")});
  };
}

maker recompressed_jpeg() {
  return [](const fixture& f) {
    const QString original = f.scratch + QStringLiteral("/original.jpg");
    magick({pattern_file(f), "-depth", "8", "-quality", "90", original});
    run_program(QStringLiteral("cjxl"), {original, f.entry});
    // cjxl by default repacks a JPEG's own coefficients, so the reference is the decoded JPEG
    // rather than the pattern it was made from.
    magick({original, f.scratch + QStringLiteral("/ref-0.ppm")});
  };
}

// Lets `make` write the complete file and then keeps its first three fifths, rounded down: 1000
// bytes become 600. The header usually survives while the picture data stops early.
maker cut_short(maker make) {
  return [make](const fixture& f) {
    make(f);
    const QByteArray whole = read_bytes(f.entry);
    write_bytes(f.entry, whole.left(whole.size() * 3 / 5));
  };
}

// Takes a plain function pointer, such as pbm_file, which is called when the fixture is made and
// not when the maker is set up.
maker written(QByteArray (*bytes)()) {
  return [bytes](const fixture& f) { write_bytes(f.entry, bytes()); };
}

maker png(const png_layout& layout) {
  return [layout](const fixture& f) { write_bytes(f.entry, png_file(layout)); };
}

// Fields not named here, such as the size and the extra chunks, keep the defaults of png_layout.
png_layout png_of(int color_type, int bit_depth, bool interlaced, bool transparency) {
  png_layout layout;
  layout.color_type = color_type;
  layout.bit_depth = bit_depth;
  layout.interlaced = interlaced;
  layout.transparency = transparency;
  return layout;
}

png_layout png_sized(int width, int height, int color_type) {
  png_layout layout = png_of(color_type, 8);
  layout.width = width;
  layout.height = height;
  return layout;
}

png_layout png_with(const png_chunk& chunk) {
  png_layout layout = png_of(2, 8);
  layout.chunks.push_back(chunk);
  return layout;
}

// An iCCP body is a profile name ended by a zero byte, one byte for the compression method, and
// the zlib stream.
png_chunk iccp(QColorSpace::NamedColorSpace space) {
  QByteArray data("profile");
  data.append('\0');
  data.append('\0');  // zlib
  // qCompress() puts four bytes of uncompressed length ahead of the zlib stream; PNG has no place
  // for them, so they are cut off.
  data.append(qCompress(QColorSpace(space).iccProfile()).mid(4));
  return {"iCCP", data};
}

// A CMYK JPEG; with the Adobe marker its samples are stored inverted, as
// Adobe's programs write them. The ink goes to ref-0.pam.
maker cmyk_blocks(bool adobe) {
  return [adobe](const fixture& f) {
    write_bytes(f.entry, block_jpeg(
                             37, 23, 8, 4,
                             [adobe](int bx, int by, int c) {
                               // Only the stored samples are inverted. The reference below holds
                               // true ink in both cases, so a reader has to undo the inversion
                               // exactly when the marker is present.
                               return adobe ? 255 - block_ink(bx, by, c) : block_ink(bx, by, c);
                             },
                             adobe ? 0 : -1));
    QByteArray pam("P7\nWIDTH 37\nHEIGHT 23\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n");
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 37; ++x) {
        for (int c = 0; c < 4; ++c) {
          pam.append(char(block_ink(x / 8, y / 8, c)));
        }
      }
    }
    write_bytes(f.scratch + QStringLiteral("/ref-0.pam"), pam);
  };
}

// The wrap keeps values inside 12 bits: block (4, 2) gives 3600 + 2600 = 6200, less 4096 = 2104.
// block_jpeg() then writes SOF1.
maker twelve_bit_jpeg() {
  return [](const fixture& f) {
    write_bytes(
        f.entry,
        block_jpeg(
            37, 23, 12, 1, [](int bx, int by, int) { return (bx * 900 + by * 1300) % 4096; }, -1));
  };
}

maker lossless_grey_jpeg() {
  return [](const fixture& f) {
    QByteArray samples;
    for (int y = 0; y < 23; ++y) {
      for (int x = 0; x < 37; ++x) {
        samples.append(char(x < 4 && y < 4 ? 255 : (x * 7 + y * 11) % 256));
      }
    }
    write_bytes(f.entry, lossless_jpeg(37, 23, samples));
  };
}

// A TIFF of three pages of different kinds and sizes.
maker tiff_pages() {
  return [](const fixture& f) {
    const QString pattern = pattern_file(f);
    // The first page is 8-bit colour, the second 16-bit grey of the same size, and the third is
    // turned to 23 × 37, so that a reader which reuses the first page's layout goes wrong.
    magick({pattern, "-depth", "8", "(", pattern, "-colorspace", "gray", "-depth", "16", ")", "(",
            pattern, "-rotate", "90", "-depth", "8", ")", f.entry});
  };
}

// ---- Checking what they are

checker png_kind(int color_type, int depth, bool interlaced,
                 const std::vector<QByteArray>& chunks) {
  return [=](const QString&, const QByteArray& file) -> std::string {
    const auto facts = read_png(file);
    if (!facts) {
      return "not a PNG";
    }
    if (facts->color_type != color_type || facts->bit_depth != depth ||
        facts->interlaced != interlaced) {
      return "a PNG of colour type " + number(facts->color_type) + ", " + number(facts->bit_depth) +
             " bits" + (facts->interlaced ? ", interlaced" : "");
    }
    for (const QByteArray& chunk : chunks) {
      if (std::find(facts->chunks.begin(), facts->chunks.end(), chunk) == facts->chunks.end()) {
        return "a PNG without a " + chunk.toStdString() + " chunk";
      }
    }
    return "";
  };
}

// `restarts` asks only whether a nonzero restart interval was declared, not which. A mismatch
// reports the whole set of facts, so one run shows what an encoder did instead.
checker jpeg_kind(int sof, int precision, int components, int adobe_transform, bool restarts,
                  int orientation) {
  return [=](const QString&, const QByteArray& file) -> std::string {
    const auto frame = read_jpeg_frame(file);
    if (!frame) {
      return "not a JPEG";
    }
    if (frame->sof != sof || frame->precision != precision || frame->components != components ||
        frame->adobe_transform != adobe_transform || (frame->restart_interval != 0) != restarts ||
        frame->exif_orientation != orientation) {
      return "a JPEG of SOF" + number(frame->sof) + ", " + number(frame->precision) + " bits, " +
             number(frame->components) + " components, Adobe transform " +
             number(frame->adobe_transform) + ", restart interval " +
             number(frame->restart_interval) + ", EXIF orientation " +
             number(frame->exif_orientation);
    }
    return "";
  };
}

checker jpeg_exif_kind(int orientation) { return jpeg_kind(0, 8, 3, -1, false, orientation); }

// `pages` must be at least 1, as the first page is read once the count agrees. Only that page is
// compared; the later ones are merely counted.
checker tiff_kind(std::size_t pages, const tiff_facts& first) {
  return [=](const QString&, const QByteArray& file) -> std::string {
    const auto facts = read_tiff(file);
    if (facts.size() != pages) {
      return "a TIFF of " + std::to_string(facts.size()) + " images";
    }
    const tiff_facts& f = facts[0];
    if (f.little_endian != first.little_endian || f.bits != first.bits ||
        f.samples != first.samples || f.photometric != first.photometric ||
        f.planar != first.planar || f.predictor != first.predictor ||
        f.extra_samples != first.extra_samples || f.colormap != first.colormap ||
        f.orientation != first.orientation ||
        (first.compression != 0 && f.compression != first.compression)) {
      return std::string("a TIFF, ") + (f.little_endian ? "II" : "MM") + ", " + number(f.bits) +
             " bits, " + number(f.samples) + " samples, photometric " + number(f.photometric) +
             ", planar " + number(f.planar) + ", predictor " + number(f.predictor) +
             ", extra samples " + number(f.extra_samples) + (f.colormap ? ", colour map" : "") +
             ", compression " + number(f.compression) + ", orientation " + number(f.orientation);
    }
    return "";
  };
}

checker pnm_kind(const QByteArray& magic, int maxval, const QByteArray& tupltype) {
  return [=](const QString&, const QByteArray& file) -> std::string {
    const auto facts = read_pnm(file);
    if (!facts || facts->magic != magic || facts->maxval != maxval || facts->tupltype != tupltype) {
      return "a " + file.left(2).toStdString() + " file" +
             (facts ? ", maxval " + number(facts->maxval) + " " + facts->tupltype.toStdString()
                    : "");
    }
    return "";
  };
}

checker bmp_kind(int header_size, int bits, int compression) {
  return [=](const QString&, const QByteArray& file) -> std::string {
    // The last field read is 4 bytes at offset 30, hence the minimum of 34 bytes.
    if (!file.startsWith("BM") || file.size() < 34) {
      return "not a BMP";
    }
    const auto le = [&](int at, int size) {
      int value = 0;
      // Goes from the highest byte down, so that the bytes 28 00 00 00 come out as 0x28 = 40.
      for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(file[at + i]);
      }
      return value;
    };
    if (le(14, 4) != header_size || le(28, 2) != bits || le(30, 4) != compression) {
      return "a BMP with a " + number(le(14, 4)) + "-byte header, " + number(le(28, 2)) +
             " bits, compression " + number(le(30, 4));
    }
    return "";
  };
}

// ImageMagick's word on the first image: "%m %z %A %[interlace]".
checker holds(const std::vector<QByteArray>& markers) {
  return [=](const QString&, const QByteArray& file) -> std::string {
    for (const QByteArray& marker : markers) {
      if (!file.contains(marker)) {
        return "it holds no \"" + marker.toStdString() + "\"";
      }
    }
    return "";
  };
}

checker identified_as(const std::string& expected) {
  return [=](const QString& path, const QByteArray&) -> std::string {
    const std::string said =
        run_program(QStringLiteral("identify"),
                    {"-format", "%m %z %A %[interlace]\n", path + QStringLiteral("[0]")})
            .trimmed()
            .toStdString();
    return said == expected ? "" : "identified as \"" + said + "\"";
  };
}

checker avif_coded(int frames, int depth, bool grey, bool full_range, bool alpha) {
  return [=](const QString&, const QByteArray& file) -> std::string {
    avifDecoder* decoder = avifDecoderCreate();
    const avifResult result = avifDecoderSetIOMemory(
        decoder, reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()));
    // Parsing reads the container only, which is enough for the frame count and format; no frame
    // is decoded. If setting the input failed, that error is passed on instead.
    const avifResult parsed = result == AVIF_RESULT_OK ? avifDecoderParse(decoder) : result;
    std::string wrong;
    if (parsed != AVIF_RESULT_OK) {
      wrong = std::string("libavif cannot read it: ") + avifResultToString(parsed);
    } else {
      const avifImage* image = decoder->image;
      const bool is_grey = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400;
      const bool is_full = image->yuvRange == AVIF_RANGE_FULL;
      if (decoder->imageCount != frames || int(image->depth) != depth || is_grey != grey ||
          is_full != full_range || bool(decoder->alphaPresent) != alpha) {
        // The text is put together before the decoder is destroyed, because `image` belongs to the
        // decoder.
        wrong = std::to_string(decoder->imageCount) + " frames of " + std::to_string(image->depth) +
                " bits, " + (is_grey ? "grey" : "colour") + ", " + (is_full ? "full" : "limited") +
                " range, " + (decoder->alphaPresent ? "with" : "without") + " alpha";
      }
    }
    avifDecoderDestroy(decoder);
    return wrong;
  };
}

tiff_facts tiff_of(int bits, int samples, int photometric, int extra_samples) {
  tiff_facts facts;
  facts.bits = bits;
  facts.samples = samples;
  facts.photometric = photometric;
  facts.extra_samples = extra_samples;
  facts.compression = 0;
  return facts;
}

// Like the helpers after it, takes the facts by value and returns the changed copy, so calls can
// be nested: compressed(with_predictor(tiff_of(8, 3, 2, 0)), 5).
tiff_facts oriented(tiff_facts facts, int orientation) {
  facts.orientation = orientation;
  return facts;
}

tiff_facts compressed(tiff_facts facts, int compression) {
  facts.compression = compression;
  return facts;
}

tiff_facts big_endian(tiff_facts facts) {
  facts.little_endian = false;
  return facts;
}

tiff_facts with_predictor(tiff_facts facts) {
  // 2 is TIFF's horizontal differencing, where each sample is stored as the difference from its
  // left neighbour.
  facts.predictor = 2;
  return facts;
}

tiff_facts planar(tiff_facts facts) {
  // 2 means that each channel is stored in a plane of its own; 1 would mean interleaved samples.
  facts.planar = 2;
  return facts;
}

tiff_facts with_colormap(tiff_facts facts) {
  facts.colormap = true;
  return facts;
}

// A bitmap by hand: ImageMagick takes seconds to write one.
QByteArray pbm_file() {
  QByteArray out("P4\n37 23\n");
  for (int y = 0; y < 23; ++y) {
    // 37 pixels at one bit each need 5 bytes; the last 3 bits of each row stay zero as padding,
    // since P4 rows start on a byte.
    QByteArray row(5, '\0');
    for (int x = 0; x < 37; ++x) {
      if ((x < 4 && y < 4) || (x * 3 + y * 5) % 7 < 3) {
        // The leftmost pixel is the highest bit, and a set bit is black. The corner is set whole,
        // as in the other patterns.
        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    out += row;
  }
  return out;
}

// An 8-bit binary PPM file (Qt reads none taller than 32767 rows).
QImage rgb_image(const QString& path) {
  const QByteArray file = read_bytes(path);
  const auto facts = read_pnm(file);
  const qsizetype row = facts ? qsizetype(facts->width) * 3 : 0;
  // Checks that the file really holds the rows its header promises, since the copy below reads
  // them without further tests.
  if (!facts || facts->magic != "P6" || facts->maxval != 255 ||
      file.size() - facts->data_offset < row * facts->height) {
    throw std::runtime_error("cannot read " + path.toStdString() + " as an 8-bit PPM");
  }
  QImage image(facts->width, facts->height, QImage::Format_RGB888);
  for (int y = 0; y < facts->height; ++y) {
    // Row by row because PPM rows are tight while QImage pads lines to 4 bytes: 37 pixels are 111
    // bytes in the file and 112 in the image.
    std::copy_n(file.constData() + facts->data_offset + y * row, row, image.scanLine(y));
  }
  return image;
}

// Page `page` (from 0) of `pdf` as poppler shows it at `pixels`. Poppler
// smooths an image drawn at less than four device pixels a sample, even at
// exactly one, so the page is drawn at four and each sample read back from
// the middle of its 4 × 4 square.
QImage poppler_page(const QString& pdf, int page, QSize pixels, const QString& scratch) {
  constexpr int factor = 4;
  const QString prefix = scratch + QStringLiteral("/poppler");
  // pdftoppm counts pages from 1. With -singlefile it adds no page number, so the output name is
  // known beforehand.
  const QString page_number = QString::number(page + 1);
  run_program(QStringLiteral("pdftoppm"),
              {"-f", page_number, "-l", page_number, "-scale-to-x",
               QString::number(pixels.width() * factor), "-scale-to-y",
               QString::number(pixels.height() * factor), "-singlefile", pdf, prefix});
  const QImage drawn = rgb_image(prefix + QStringLiteral(".ppm"));
  if (drawn.size() != pixels * factor) {
    return drawn;  // the size check reports it
  }
  QImage shown(pixels, QImage::Format_RGB888);
  for (int y = 0; y < pixels.height(); ++y) {
    // Row 2 and column 2 of each square of four, clear of the smoothed edges; for pixel x = 3 that
    // is column 14 of the drawn page.
    const uchar* from = drawn.constScanLine(y * factor + factor / 2);
    uchar* to = shown.scanLine(y);
    for (int x = 0; x < pixels.width(); ++x) {
      std::copy_n(from + (x * factor + factor / 2) * 3, 3, to + x * 3);
    }
  }
  return shown;
}

// Both images must be Format_RGB888 and of equal size: the loops run over the expected size and
// read raw bytes from both.
difference compare_images(const QImage& shown, const QImage& expected) {
  difference d;
  double squares = 0.0;
  for (int y = 0; y < expected.height(); ++y) {
    const uchar* a = shown.constScanLine(y);
    const uchar* b = expected.constScanLine(y);
    for (int i = 0; i < expected.width() * 3; ++i) {
      const int channel = std::abs(int(a[i]) - int(b[i]));
      squares += double(channel) * channel;
      if (channel > d.max_difference) {
        // Only a strictly larger difference replaces the record, so the position is the first in
        // reading order. The 0.0 is a placeholder until the sum is complete.
        d = {channel, i / 3, y, 0.0};
      }
    }
  }
  // The mean is taken over channels, not pixels: in a 2 × 2 image with one channel off by 12 it is
  // the root of 144 / 12, about 3.46.
  d.rmse = std::sqrt(squares / (double(expected.width()) * expected.height() * 3));
  return d;
}

namespace {

std::string rgb_at(const QImage& image, int x, int y) {
  const QRgb pixel = image.pixel(x, y);
  return QStringLiteral("(%1, %2, %3)")
      .arg(qRed(pixel))
      .arg(qGreen(pixel))
      .arg(qBlue(pixel))
      .toStdString();
}

}  // namespace

// Both limits have to hold: the largest difference catches a single wrong spot, the RMSE a slight
// shift over the whole picture. A failure is recorded without stopping the test.
void expect_close(const QImage& shown, const QImage& expected, const tolerance& allowed,
                  const std::string& where) {
  if (shown.size() != expected.size()) {
    ADD_FAILURE() << where << ": " << shown.width() << " x " << shown.height()
                  << " pixels, the source " << expected.width() << " x " << expected.height();
    // Must return here, as compare_images() would otherwise read rows that the smaller image does
    // not have.
    return;
  }
  const difference d = compare_images(shown, expected);
  EXPECT_TRUE(d.max_difference <= allowed.max_difference && d.rmse <= allowed.rmse)
      << where << ": largest channel difference " << d.max_difference << " at (" << d.x << ", "
      << d.y << "), shown " << rgb_at(shown, d.x, d.y) << " for " << rgb_at(expected, d.x, d.y)
      << " (allowed " << allowed.max_difference << "); RMSE " << d.rmse << " (allowed "
      << allowed.rmse << ")";
}

}  // namespace quirefold::testing
