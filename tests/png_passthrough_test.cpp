/*
 * Checks which PNG files can have their compressed pixel data taken over as it is, and how damaged
 * ones are reported. The tests build files with make_png and hand them to png_passthrough, which
 * has three outcomes here. It returns the image's facts with its zlib data, returns nothing when
 * the pixels need decoding, or throws damaged_png with a reason. The layout table covers the first
 * two, and the list of damaged files covers the third.
 */
#include "assembly/png_passthrough.h"

#include "support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace quirefold::testing {
namespace {

// A view into the array, not a copy, so the array must outlive every use of the span.
std::span<const unsigned char> bytes_of(const QByteArray& file) {
  return {reinterpret_cast<const unsigned char*>(file.constData()), std::size_t(file.size())};
}

// Rows of `row_bytes` zero-filter bytes each, with varied samples.
QByteArray plain_rows(int height, int row_bytes) {
  QByteArray rows;
  for (int y = 0; y < height; ++y) {
    rows.append('\0');
    for (int x = 0; x < row_bytes; ++x) {
      // The factors make neighbouring samples and rows differ, wrapping at 256: x = 1, y = 2 gives
      // 59.
      rows.append(char((x * 37 + y * 11) & 0xff));
    }
  }
  return rows;
}

struct layout_case {
  const char* name;
  int bit_depth;
  int color_type;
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
  // An intact file that needs decoding gives an empty result, not an exception.
  if (c.colors == 0) {
    EXPECT_FALSE(pixels.has_value());
    return;
  }
  ASSERT_TRUE(pixels.has_value());
  EXPECT_EQ(pixels->width, 10);
  EXPECT_EQ(pixels->height, 4);
  EXPECT_EQ(pixels->bits_per_component, c.bit_depth);
  EXPECT_EQ(pixels->colors, c.colors);
  // The compressed data may come in several parts, so they are joined before the comparison.
  QByteArray joined;
  for (const auto& part : pixels->zlib) {
    joined.append(reinterpret_cast<const char*>(part.data()), qsizetype(part.size()));
  }
  // qCompress puts a 4-byte length of its own before the zlib stream. Without mid(4) the two could
  // not be equal.
  EXPECT_EQ(joined, qCompress(plain_rows(4, c.row_bytes)).mid(4));
  EXPECT_EQ(pixels->zlib_size, std::size_t(joined.size()));
}

const png_chunk palette{"PLTE", QByteArray(3 * 256, '\x40')};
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

// An empty result counts as no failure as well. Exceptions of other types pass through and fail
// the test.
std::string failure_of(const QByteArray& file) {
  try {
    png_passthrough(bytes_of(file));
  } catch (const damaged_png& failure) {
    return failure.what();
  }
  return "no failure";
}

TEST(png_passthrough, refuses_damaged_files_with_the_reason) {
  const QByteArray good = make_png(10, 4, 8, 2, plain_rows(4, 30));
  ASSERT_EQ(failure_of(good), "no failure");

  QByteArray bad_crc = good;
  // The signature takes 8 bytes, the header chunk 25 and the next chunk's length and type 8, so
  // data starts at 41 and byte 45 is its fifth. The stored checksum stays as it was and no longer
  // fits.
  bad_crc[45] = char(bad_crc[45] ^ 1);  // inside the IDAT data
  // The signature and the header chunk, then pixel data of our choosing.
  const auto with_idat = [&good](const QByteArray& data) {
    // The chunks are rebuilt by png_file_chunk, so that the bad pixel data is what gets reported
    // and not a wrong checksum.
    return good.left(8 + 25) + png_file_chunk({"IDAT", data}) + png_file_chunk({"IEND", {}});
  };
  const QByteArray zlib = qCompress(plain_rows(4, 30)).mid(4);
  QByteArray bad_filter = plain_rows(4, 30);
  // A row is one filter byte and 30 sample bytes, so index 31 is the second row's filter byte. PNG
  // defines the types 0 to 4.
  bad_filter[31] = '\x09';

  // Each reason is the full text expected after the common prefix, so one damage reported as
  // another fails the test.
  struct damage {
    QByteArray file;
    const char* reason;
  };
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

}  // namespace
}  // namespace quirefold::testing
