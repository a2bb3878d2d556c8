/*
 * Builds small PNM files in memory, header text followed by raw sample bytes, and checks what
 * read_pnm makes of them. An outcome takes one of three forms: a list of images, an empty optional
 * for a lone float map, or a thrown failure whose text holds the reason. Tests of readable files
 * go through a helper that unwraps the optional, while the others call read_pnm directly to see
 * the empty result or catch the failure. The last test runs under a fixture that switches the
 * language of the failure texts and puts it back.
 */
#include "assembly/readers/pnm_reader.h"
#include "assembly/base/failure.h"
#include "assembly/base/language.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quirefold {
namespace {

using bytes = std::vector<unsigned char>;

bytes file_of(const std::string& header, const bytes& data) {
  bytes out(header.begin(), header.end());
  for (const unsigned char byte : data) {
    out.push_back(byte);
  }
  return out;
}

// An empty optional is recorded as a failure but yields an empty list, so a caller must assert the
// size before it indexes the images.
std::vector<pnm_image> read(const bytes& file) {
  const auto images = read_pnm(file);
  EXPECT_TRUE(images.has_value());
  return images.value_or(std::vector<pnm_image>{});
}

TEST(pnm_reader, sixteen_bit_grey_keeps_its_big_endian_samples) {
  const auto images = read(file_of("P5\n# made by hand\n2 1\n65535\n", {0x12, 0x34, 0xFF, 0x00}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 2);
  EXPECT_EQ(images[0].height, 1);
  EXPECT_EQ(images[0].bits, 16);
  EXPECT_EQ(images[0].colours, 1);
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(images[0].colour, (bytes{0x12, 0x34, 0xFF, 0x00}));
  EXPECT_TRUE(images[0].alpha.empty());
}

// The one space after the maximum ends the header, and the next byte, 0x03, is already sample
// data. The sample 0x0200 is 512, and its scaled value 32800 is 0x8020.
TEST(pnm_reader, a_smaller_maximum_is_scaled_to_the_whole_range) {
  // 1023 is the maximum: 1023 -> 65535, 0 -> 0, 512 -> 32800 (rounded).
  const auto images = read(file_of("P6 1 1 1023 ", {0x03, 0xFF, 0x00, 0x00, 0x02, 0x00}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].colours, 3);
  EXPECT_EQ(images[0].colour, (bytes{0xFF, 0xFF, 0x00, 0x00, 0x80, 0x20}));
}

// Samples are interleaved in the file: the first pixel is 0x1111 with alpha 0x2222, the second
// 0x3333 with alpha 0x4444.
TEST(pnm_reader, a_pam_with_alpha_gives_colour_and_alpha_apart) {
  const auto images = read(
      file_of("P7\nWIDTH 1\nHEIGHT 2\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n",
              {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44}));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].colours, 1);
  EXPECT_EQ(images[0].colour, (bytes{0x11, 0x11, 0x33, 0x33}));
  EXPECT_EQ(images[0].alpha, (bytes{0x22, 0x22, 0x44, 0x44}));
}

TEST(pnm_reader, every_image_of_a_file_is_read) {
  const bytes first = file_of("P5 1 1 255\n", {0x80});
  const bytes second = file_of("P5 1 1 65535\n", {0xAB, 0xCD});
  // The second header follows the only sample byte of the first image directly, so the reader must
  // find it from the first image's computed data size.
  bytes both = first;
  for (const unsigned char byte : second) {
    both.push_back(byte);
  }
  const auto images = read(both);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].bits, 8);
  EXPECT_EQ(images[0].colour, bytes{0x80});
  EXPECT_EQ(images[1].colour, (bytes{0xAB, 0xCD}));
}

TEST(pnm_reader, ascii_maps_and_bitmaps_read_like_binary_ones) {
  struct map_case {
    bytes file;
    bytes colour;
  };
  // 4660 is 0x1234 and 65280 is 0xFF00. With a maximum of 15, the sample 5 becomes 5 * 255 / 15 =
  // 85, or 0x55. ASCII bitmap digits need no space between them, so "1 01" is three pixels. A
  // binary row of 9 pixels takes two bytes, of which the last seven bits are padding.
  const std::vector<map_case> cases = {
      // ASCII grey with a 16-bit maximum: MuPDF's reader is not used at all.
      {file_of("P2 2 1 65535 4660 65280\n", {}), {0x12, 0x34, 0xFF, 0x00}},
      {file_of("P3 1 1 15 15 0 5\n", {}), {0xFF, 0x00, 0x55}},
      // Bitmaps: 1 is black.
      {file_of("P1 3 1\n# a comment\n1 01\n", {}), {0x00, 0xFF, 0x00}},
      {file_of("P4 9 1\n", {0xF0, 0x80}), {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
  };
  for (const map_case& c : cases) {
    const auto images = read(c.file);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].colour, c.colour);
  }
}

TEST(pnm_reader, one_float_map_is_left_to_mupdf) {
  EXPECT_FALSE(read_pnm(file_of("Pf 1 1 -1\n", {0, 0, 0, 0})).has_value());
}

TEST(pnm_reader, damaged_maps_are_refused_with_the_reason) {
  struct damaged_case {
    bytes file;
    const char* reason;
  };
  // The sizes are just wrong enough: four 16-bit samples need 8 bytes and get 4, 0x03E9 is 1001
  // against a maximum of 1000, and a 9-pixel bitmap row needs two bytes and gets one.
  const std::vector<damaged_case> cases = {
      {file_of("P5 2 2 65535\n", {0, 1, 0, 2}), "cut off"},
      {file_of("P5 1 1 1000\n", {0x03, 0xE9}), "larger than its maximum"},
      {file_of("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 65535\n", {}), "ENDHDR"},
      {file_of("P7\nWIDTH 1\nHEIGHT 1\nMAXVAL 65535\nENDHDR\n", {0, 0}), "lacks"},
      {file_of("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE RGB\nENDHDR\n",
               {0, 0, 0, 0}),
       "does not fit"},
      {file_of("P5 1 0 255\n", {}), "height is out of range"},
      {file_of("P6 1 1 70000\n", {}), "maximum sample value is out of range"},
      // MuPDF's own reader runs past the end of this header.
      {file_of("P1\n1 1\n0\nP7\nENDHDR", {}), "lacks"},
      {file_of("Pf 1 1 -1\n", {0, 0, 0, 0, 'P', '7'}), "more than one float map"},
      {file_of("P2 1 1 255 x\n", {}), "not made of numbers"},
      {file_of("P4 9 1\n", {0xF0}), "cut off"},
  };
  for (const damaged_case& c : cases) {
    try {
      read_pnm(c.file);
      // Reached only when nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted a map that should fail with \"" << c.reason << "\"";
    } catch (const quirefold::failure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.reason), std::string::npos) << failure.what();
    }
  }
}

// The language outlives a single test, so TearDown restores English for the tests that compare
// English reasons. A failed assertion in SetUp skips the test body, but TearDown still runs.
class pnm_reader_in_chinese : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(use_chinese()); }
  void TearDown() override { use_english(); }
};

// Under the Chinese texts a reason is Chinese throughout, the field of the
// header it names too; only the format's own name stays as it is.
TEST_F(pnm_reader_in_chinese, a_damaged_header_is_named_wholly_in_chinese) {
  struct field_case {
    bytes file;
    const char16_t* field;
  };
  const std::vector<field_case> cases = {
      {file_of("P5 x 1 255\n", {}), u"宽度"},
      {file_of("P5 1 0 255\n", {}), u"高度"},
      {file_of("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 9\nMAXVAL 255\nENDHDR\n", {}), u"深度"},
      {file_of("P6 1 1 70000\n", {}), u"最大采样值"},
      {file_of("Pf 1 -1 -1\n", {}), u"高度"},
  };
  const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
  for (const field_case& c : cases) {
    try {
      read_pnm(c.file);
      ADD_FAILURE() << "accepted a map with a damaged header";
    } catch (const quirefold::failure& failure) {
      const QString reason = QString::fromUtf8(failure.what());
      EXPECT_TRUE(reason.contains(QString::fromUtf16(c.field))) << failure.what();
      // The removal edits a string in place, so it works on a copy and leaves the reason whole.
      EXPECT_FALSE(QString(reason).remove(QStringLiteral("PNM")).contains(latin)) << failure.what();
    }
  }
}

}  // namespace
}  // namespace quirefold
