/*
 * Builds small JPEG files byte by byte and checks what the header reader makes of them. The
 * helpers nest: segment adds a marker and length to a body, frame and adobe fill such bodies, and
 * jpeg joins the pieces behind the start-of-image marker. One table pairs well-formed headers with
 * the coding, whether readers decode it and whether samples are inverted. A second list holds
 * broken inputs that must give no header at all. No file here has image data that could be
 * decoded.
 */
#include "assembly/jpeg_markers.h"

#include <gtest/gtest.h>

#include <vector>

namespace quirefold {
namespace {

using bytes = std::vector<unsigned char>;

// The big-endian length counts its own two bytes but not the marker, so a body of 2 bytes is
// written with the length 00 04.
bytes segment(unsigned char marker, const bytes& body) {
  bytes out{0xFF, marker, static_cast<unsigned char>((body.size() + 2) >> 8),
            static_cast<unsigned char>((body.size() + 2) & 0xFF)};
  for (const unsigned char byte : body) {
    out.push_back(byte);
  }
  return out;
}

// Takes n as the offset from 0xC0, so 2 gives the marker 0xC2. The size is fixed at 1 row by 2
// columns, and the per-component entries of a real frame header are left out.
bytes frame(int n, int precision, int components) {
  return segment(
      static_cast<unsigned char>(0xC0 + n),
      {static_cast<unsigned char>(precision), 0, 1, 0, 2, static_cast<unsigned char>(components)});
}

// The transform is the twelfth and last byte of the body, after the name and three 16-bit fields.
bytes adobe(int transform) {
  return segment(
      0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<unsigned char>(transform)});
}

bytes jpeg(std::initializer_list<bytes> parts) {
  bytes out{0xFF, 0xD8};
  for (const bytes& part : parts) {
    for (const unsigned char byte : part) {
      out.push_back(byte);
    }
  }
  return out;
}

struct header_case {
  const char* name;
  bytes file;
  int frame;
  int precision;
  int components;
  bool readers_decode;
  bool inverted;
};

class jpeg_header_test : public ::testing::TestWithParam<header_case> {};

TEST_P(jpeg_header_test, reads_the_coding_and_what_readers_make_of_it) {
  const header_case& c = GetParam();
  const auto header = read_jpeg_header(c.file);
  // An assertion rather than an expectation, because the checks below dereference the header.
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->frame, c.frame);
  EXPECT_EQ(header->precision, c.precision);
  EXPECT_EQ(header->components, c.components);
  EXPECT_EQ(readers_decode(*header), c.readers_decode) << jpeg_coding_name(*header);
  // Inversion needs both four components and the Adobe marker: cmyk_plain and
  // rgb_with_adobe_marker each have one of the two and expect false.
  EXPECT_EQ(has_inverted_samples(*header), c.inverted);
}

const bytes comment = segment(0xFE, {'h', 'i'});
const bytes tables = segment(0xC4, {0, 1, 2});  // DHT shares the SOF range

INSTANTIATE_TEST_SUITE_P(
    jpeg_markers, jpeg_header_test,
    ::testing::Values(
        header_case{"baseline_grey", jpeg({comment, tables, frame(0, 8, 1)}), 0, 8, 1, true, false},
        header_case{"extended_rgb", jpeg({frame(1, 8, 3)}), 1, 8, 3, true, false},
        header_case{"progressive", jpeg({frame(2, 8, 3)}), 2, 8, 3, true, false},
        header_case{"cmyk_plain", jpeg({frame(0, 8, 4)}), 0, 8, 4, true, false},
        header_case{"cmyk_adobe", jpeg({adobe(0), frame(0, 8, 4)}), 0, 8, 4, true, true},
        header_case{"ycck_adobe", jpeg({adobe(2), frame(2, 8, 4)}), 2, 8, 4, true, true},
        header_case{"rgb_with_adobe_marker", jpeg({adobe(1), frame(0, 8, 3)}), 0, 8, 3, true,
                    false},
        header_case{"twelve_bit", jpeg({frame(1, 12, 3)}), 1, 12, 3, false, false},
        header_case{"lossless", jpeg({frame(3, 8, 1)}), 3, 8, 1, false, false},
        header_case{"hierarchical", jpeg({frame(5, 8, 1)}), 5, 8, 1, false, false},
        header_case{"arithmetic", jpeg({frame(9, 8, 3)}), 9, 8, 3, false, false},
        header_case{"two_components", jpeg({frame(0, 8, 2)}), 0, 8, 2, false, false},
        header_case{"fill_bytes", jpeg({{0xFF, 0xFF}, frame(0, 8, 1)}), 0, 8, 1, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(jpeg_markers, damaged_or_foreign_bytes_give_no_header) {
  const bytes cut = [] {
    bytes b = jpeg({frame(0, 8, 3)});
    // The whole file is 12 bytes. With 9 left, the frame's length field still says 8 where 5 bytes
    // remain.
    b.resize(b.size() - 3);
    return b;
  }();
  const std::vector<bytes> cases = {
      {},
      {0xFF, 0xD8},
      {0x89, 'P', 'N', 'G'},
      cut,
      jpeg({segment(0xFE, {1, 2, 3})}),                  // no frame header at all
      jpeg({{0xFF, 0xFE, 0xFF, 0xFF}}),                  // a length past the end
      jpeg({{0xFF, 0xFE, 0x00, 0x01}}),                  // a length below its own size
      jpeg({{0xFF, 0xDA, 0x00, 0x02}, frame(0, 8, 1)}),  // scan data before the frame
      jpeg({{0x12, 0x34}, frame(0, 8, 1)}),              // data where a marker belongs
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    EXPECT_FALSE(read_jpeg_header(cases[n]).has_value()) << "case " << n;
  }
}

}  // namespace
}  // namespace quirefold
