#include "assembly/readers/png_passthrough.h"
#include "assembly/base/failure.h"

#include "assembly/run/pdf_assembly.h"
#include "support.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quirefold::testing {
namespace {

// The span only points into the array, so the array has to outlive each use of the span.
std::span<const unsigned char> bytes_of(const QByteArray& file) {
  return {reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size())};
}

// Rows of `row_bytes` zero-filter bytes each, with varied samples.
QByteArray plain_rows(int height, int row_bytes) {
  // Each row takes row_bytes + 1 bytes, the first naming filter type 0, so plain_rows(4, 30) gives
  // 124 bytes.
  QByteArray rows;
  for (int y = 0; y < height; ++y) {
    rows.append('\0');
    for (int x = 0; x < row_bytes; ++x) {
      // The mask wraps the sum at 256: x = 7 and y = 1 give 270, stored as 14.
      rows.append(char((x * 37 + y * 11) & 0xff));
    }
  }
  return rows;
}

// A PNG of 8-bit grey whose pixel data `zlib` is split into IDAT chunks
// of `chunk` bytes each (0: one chunk).
QByteArray png_in_chunks(int width, int height, const QByteArray& zlib, int chunk) {
  QByteArray file = make_png(width, height, 8, 0, {}).left(8 + 25);
  const qsizetype step = chunk > 0 ? chunk : zlib.size();
  for (qsizetype at = 0; at < zlib.size(); at += step) {
    file += png_file_chunk({"IDAT", zlib.mid(at, step)});
  }
  return file + png_file_chunk({"IEND", {}});
}

// Rows of noise, which deflate cannot make much smaller: the pixel data
// of a picture of this size is over the 64 KiB from which the output
// takes a block straight from a mapped file.
QByteArray noise_rows(int height, int row_bytes, unsigned seed) {
  std::mt19937 noise(seed);
  QByteArray rows;
  for (int y = 0; y < height; ++y) {
    rows.append(char(y % 5));  // every filter type in turn
    for (int x = 0; x < row_bytes; ++x) {
      rows.append(char(noise() & 0xff));
    }
  }
  return rows;
}

struct layout_case {
  // GoogleTest takes only letters, digits and underscores in a parameter's test name, and each
  // name once per suite.
  const char* name;
  int bit_depth;
  int color_type;
  // Rows fill up to a whole byte: ten 1-bit samples take 2 bytes, ten 2-bit ones 3, and ten RGB
  // pixels of 16 bits 10 * 3 * 2 = 60.
  int row_bytes;  // for a width of 10
  std::vector<png_chunk> extra;
  int interlace;
  int colors;  // 0: needs decoding
};

class png_layout_test : public ::testing::TestWithParam<layout_case> {};

TEST_P(png_layout_test, carries_only_what_a_pdf_can_show_unchanged) {
  const layout_case& c = GetParam();
  const QByteArray file =
      make_png(10, 4, c.bit_depth, c.color_type, plain_rows(4, c.row_bytes), c.extra, c.interlace);
  const auto pixels = png_passthrough(bytes_of(file));
  // A picture that needs decoding is not damaged, so the result is empty and nothing is thrown.
  // The return keeps the checks below from reading an empty result.
  if (c.colors == 0) {
    EXPECT_FALSE(pixels.has_value());
    return;
  }
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(pixels->width, 10);
  EXPECT_EQ(pixels->height, 4);
  EXPECT_EQ(pixels->bits_per_component, c.bit_depth);
  EXPECT_EQ(pixels->colors, c.colors);
  QByteArray joined;
  for (const auto& part : pixels->zlib) {
    joined.append(reinterpret_cast<const char*>(part.data()), qsizetype(part.size()));
  }
  // qCompress puts a four-byte length before the zlib stream, which mid(4) drops. Comparing
  // compressed bytes, not pixels, demands that the stream is carried over as it stands.
  EXPECT_EQ(joined, qCompress(plain_rows(4, c.row_bytes)).mid(4));
  EXPECT_EQ(pixels->zlib_size, std::size_t(joined.size()));
}

const png_chunk palette{"PLTE", QByteArray(3 * 256, '\x40')};
// For a grey picture this chunk holds one two-byte sample value, the grey to be shown as
// transparent.
const png_chunk transparency{"tRNS", QByteArray(2, '\0')};

INSTANTIATE_TEST_SUITE_P(
    layouts, png_layout_test,
    ::testing::Values(
        layout_case{"grey1", 1, 0, 2, {}, 0, 1}, layout_case{"grey2", 2, 0, 3, {}, 0, 1},
        layout_case{"grey4", 4, 0, 5, {}, 0, 1}, layout_case{"grey8", 8, 0, 10, {}, 0, 1},
        layout_case{"grey16", 16, 0, 20, {}, 0, 1}, layout_case{"rgb8", 8, 2, 30, {}, 0, 3},
        layout_case{"rgb16", 16, 2, 60, {}, 0, 3},
        layout_case{"palette", 8, 3, 10, {palette}, 0, 0},
        layout_case{"grey_alpha", 8, 4, 20, {}, 0, 0}, layout_case{"rgba", 8, 6, 40, {}, 0, 0},
        layout_case{"grey_with_trns", 8, 0, 10, {transparency}, 0, 0},
        layout_case{"interlaced", 8, 0, 10, {}, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives the failure's whole text, or "no failure" both for pixels carried over and for a picture
// that needs decoding. Exceptions of another type pass through and fail the calling test.
std::string failure_of(const QByteArray& file) {
  try {
    png_passthrough(bytes_of(file));
  } catch (const quirefold::failure& failure) {
    return failure.what();
  }
  return "no failure";
}

TEST(png_passthrough, refuses_damaged_files_with_the_reason) {
  const QByteArray good = make_png(10, 4, 8, 2, plain_rows(4, 30));
  // Several files below are cut or altered from this one, so it has to pass first, or their
  // failures would prove nothing.
  ASSERT_EQ(failure_of(good), "no failure");

  // The signature takes 8 bytes, the header chunk 25, and the length and type of IDAT 8 more, so
  // the pixel data starts at index 41. Flipping one bit of it leaves the stored checksum stale.
  QByteArray bad_crc = good;
  bad_crc[45] = char(bad_crc[45] ^ 1);  // inside the IDAT data
  // The signature and the header chunk, then pixel data of our choosing.
  const auto with_idat = [&good](const QByteArray& data) {
    // The chunk is framed anew around the data, so the fault reported is the pixel data's own and
    // not a wrong checksum.
    return good.left(8 + 25) + png_file_chunk({"IDAT", data}) + png_file_chunk({"IEND", {}});
  };
  const QByteArray zlib = qCompress(plain_rows(4, 30)).mid(4);
  QByteArray bad_filter = plain_rows(4, 30);
  // Rows are 31 bytes long here, so this is the second row's filter byte; PNG defines types 0 to
  // 4.
  bad_filter[31] = '\x09';

  struct damage {
    QByteArray file;
    const char* reason;
  };
  // Leaving off the last 12 bytes removes exactly the empty IEND chunk: length, type and checksum
  // of four bytes each. The bit depth of 7 comes with rows of 9 bytes, 70 bits rounded up, so that
  // only the depth is at fault.
  const damage cases[] = {
      {good.left(good.size() - 12), "the file ends before its IEND chunk"},
      {good.left(45), "a chunk is cut off"},
      {bad_crc, "the checksum of chunk \"IDAT\" is wrong"},
      {with_idat(zlib.left(zlib.size() / 2)), "its pixel data is cut off"},
      {with_idat(QByteArray("\x78\x9c\xff\xff\xff\xff", 6)), "its pixel data is corrupt"},
      {make_png(10, 4, 8, 2, plain_rows(3, 30)), "its pixel data does not match the image's size"},
      {make_png(10, 4, 8, 2, plain_rows(5, 30)), "its pixel data does not match the image's size"},
      {make_png(10, 4, 8, 2, bad_filter), "a row of its pixel data has an unknown filter type"},
      {make_png(10, 4, 7, 0, plain_rows(4, 9)), "it has an invalid bit depth"},
      {make_png(10, 4, 8, 5, plain_rows(4, 10)), "it has an invalid colour type"},
      {make_png(0, 4, 8, 0, plain_rows(4, 0)), "its width or height is zero or too large"},
      {make_png(0x7fffffff, 0x7fffffff, 16, 6, {}), "its width or height is zero or too large"},
      {QByteArray("GIF89a"), "no PNG signature"},
  };
  for (const damage& c : cases) {
    EXPECT_EQ(failure_of(c.file), std::string("damaged PNG image: ") + c.reason);
  }
}

// The pixel check left for later finds what the whole check finds, with
// the same reason; rows over 64 MiB are streamed rather than inflated at
// once.
struct later_case {
  const char* name;
  int width;
  int height;
  QByteArray rows;     // zero-filter rows of 8-bit grey, possibly damaged
  QByteArray zlib;     // "": the rows compressed as they are
  const char* reason;  // "": none
  // Rows of zeros instead, this many bytes, made when the test runs: the
  // streamed ones take 64 MiB, which the listing of tests should not.
  qsizetype zero_bytes = 0;
};

class png_later_check_test : public ::testing::TestWithParam<later_case> {};

TEST_P(png_later_check_test, finds_what_the_whole_check_finds) {
  const later_case& c = GetParam();
  const QByteArray rows = c.zero_bytes > 0 ? QByteArray(c.zero_bytes, '\0') : c.rows;
  const QByteArray zlib = c.zlib.isEmpty() ? qCompress(rows).mid(4) : c.zlib;
  const QByteArray file = make_png(c.width, c.height, 8, 0, {}).left(8 + 25) +
                          png_file_chunk({"IDAT", zlib}) + png_file_chunk({"IEND", {}});
  const std::string whole = failure_of(file);
  std::string later = "no failure";
  try {
    const auto pixels = png_passthrough(bytes_of(file), false);
    ASSERT_TRUE(pixels.has_value());
    check_png_rows(*pixels);
  } catch (const quirefold::failure& failure) {
    later = failure.what();
  }
  const std::string expected =
      *c.reason == '\0' ? "no failure" : std::string("damaged PNG image: ") + c.reason;
  EXPECT_EQ(whole, expected);
  EXPECT_EQ(later, expected);
}

QByteArray bad_filter_rows() {
  QByteArray rows = plain_rows(4, 10);
  // Rows are 11 bytes long, so this is the third row's filter byte, set to the first value past
  // PNG's types.
  rows[2 * 11] = '\x05';
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    cases, png_later_check_test,
    ::testing::Values(
        later_case{"good", 10, 4, plain_rows(4, 10), {}, ""},
        later_case{"bad_filter",
                   10,
                   4,
                   bad_filter_rows(),
                   {},
                   "a row of its pixel data has an unknown filter type"},
        later_case{"short",
                   10,
                   4,
                   plain_rows(3, 10),
                   {},
                   "its pixel data does not match the image's size"},
        later_case{
            "long", 10, 4, plain_rows(5, 10), {}, "its pixel data does not match the image's size"},
        later_case{"cut_off",
                   10,
                   4,
                   {},
                   qCompress(plain_rows(4, 10)).mid(4).left(20),
                   "its pixel data is cut off"},
        later_case{"corrupt",
                   10,
                   4,
                   {},
                   QByteArray("\x78\x9c\xff\xff\xff\xff", 6),
                   "its pixel data is corrupt"},
        // 8200 rows of 8192 bytes and their filter bytes: over 64 MiB.
        later_case{"streamed_good", 8192, 8200, {}, {}, "", 8200 * 8193},
        later_case{"streamed_short",
                   8192,
                   8200,
                   {},
                   {},
                   "its pixel data does not match the image's size",
                   8199 * 8193}),
    [](const auto& info) { return std::string(info.param.name); });

// A bind run carries PNGs whose pixel data is one IDAT chunk or split
// over many: each picture's stream in the output is its file's IDAT data
// joined, byte for byte, with more pictures than the checks run at once,
// each large enough to be checked on the pool's threads.
struct carried_case {
  const char* name;
  int chunk;  // bytes of pixel data an IDAT chunk, 0: one chunk
};

class png_carried_run_test : public ::testing::TestWithParam<carried_case> {};

TEST_P(png_carried_run_test, streams_are_the_joined_pixel_data) {
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("pictures"));
  std::vector<QByteArray> expected;
  for (int i = 1; i <= 9; ++i) {
    const QByteArray zlib = qCompress(noise_rows(700, 1500, unsigned(i))).mid(4);
    ASSERT_GT(zlib.size(), 1 << 16);
    write_bytes(folder + QStringLiteral("/%1.png").arg(i),
                png_in_chunks(1500, 700, zlib, GetParam().chunk));
    expected.push_back(zlib);
  }
  const QString output = dir.file(QStringLiteral("bound.pdf"));
  bind_folder(folder, output, [](const QString&) {});
  const pdf_owner pdf = open_pdf_file(output);
  std::vector<QByteArray> streams;
  for (const pdf_image& image : pdf_images(pdf.get())) {
    EXPECT_EQ(image.filter, "FlateDecode");
    streams.push_back(image.raw);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(streams.begin(), streams.end());
  EXPECT_EQ(streams, expected);
}

INSTANTIATE_TEST_SUITE_P(chunks, png_carried_run_test,
                         ::testing::Values(carried_case{"one_chunk", 0},
                                           carried_case{"chunks_of_8_kib", 8192},
                                           carried_case{"chunks_of_1000", 1000},
                                           carried_case{"chunks_of_7", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// A bind run checks carried PNGs on the pool's threads (those of over a
// MiB of rows; smaller ones at once); a damaged one still stops the run, named with the reason,
// whichever its place and however its pixel data is split, and leaves the output alone.
struct run_case {
  const char* name;
  int damaged;    // which of seven entries, from 1
  int chunk = 0;  // bytes of pixel data an IDAT chunk, 0: one chunk
};

class png_run_test : public ::testing::TestWithParam<run_case> {};

TEST_P(png_run_test, a_damaged_png_stops_the_run_naming_it) {
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("scans"));
  const int chunk = GetParam().chunk;
  const QByteArray good =
      png_in_chunks(1000, 1100, qCompress(plain_rows(1100, 1000)).mid(4), chunk);
  QString damaged;
  for (int i = 1; i <= 7; ++i) {
    const QString path = folder + QStringLiteral("/%1.png").arg(i);
    if (i == GetParam().damaged) {
      write_bytes(path, png_in_chunks(1000, 1100, qCompress(plain_rows(1099, 1000)).mid(4), chunk));
      damaged = path;
    } else {
      write_bytes(path, good);
    }
  }
  const QString output = dir.file(QStringLiteral("bound.pdf"));
  const QByteArray earlier("an earlier output");
  write_bytes(output, earlier);
  std::string report = "no failure";
  try {
    bind_folder(folder, output, [](const QString&) {});
  } catch (const std::exception& failure) {
    report = failure.what();
  }
  const std::string reason =
      "\": damaged PNG image: its pixel data does not match the image's size";
  EXPECT_NE(report.find("entry \"" + QDir::toNativeSeparators(damaged).toStdString() + reason),
            std::string::npos)
      << report;
  EXPECT_EQ(read_bytes(output), earlier);
}

INSTANTIATE_TEST_SUITE_P(places, png_run_test,
                         ::testing::Values(run_case{"first", 1}, run_case{"middle", 4},
                                           run_case{"last", 7}, run_case{"first_in_chunks", 1, 512},
                                           run_case{"last_in_chunks", 7, 512}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
