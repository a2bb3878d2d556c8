/*
 * Builds small JPEG byte streams by hand and checks what the marker readers make of them. Helpers
 * write single segments and jpeg() joins them behind the start marker, so each case spells out the
 * order of its segments. Three tables of cases compare results field by field: the coding in the
 * frame header, the Multi-Picture index ahead of it, and where the picture ends and whether its
 * scans are complete. Two plain tests hold bytes that must give no result. The entropy-coded data
 * is made up, so the cases rest on markers, lengths and header fields, not on decodable pixels.
 */
#include "assembly/readers/jpeg_markers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quirefold {
namespace {

using bytes = std::vector<unsigned char>;

// The length is big-endian and counts its own two bytes but not the 0xFF and the marker: the body
// "hi" under 0xFE becomes FF FE 00 04 68 69. A body may hold at most 65533 bytes, or the length
// wraps.
bytes segment(unsigned char marker, const bytes& body) {
  bytes out{0xFF, marker, static_cast<unsigned char>((body.size() + 2) >> 8),
            static_cast<unsigned char>((body.size() + 2) & 0xFF)};
  for (const unsigned char byte : body) {
    out.push_back(byte);
  }
  return out;
}

// Stores a height of 1, a width of 2 and the component count, but no entries for the components
// themselves. The header has to be readable from the count alone; frame_of() adds the entries that
// scans are matched against.
bytes frame(int n, int precision, int components) {
  return segment(
      static_cast<unsigned char>(0xC0 + n),
      {static_cast<unsigned char>(precision), 0, 1, 0, 2, static_cast<unsigned char>(components)});
}

// The transform is the last of the body's 12 bytes, after the name, the version and two flag
// words: 0 is no transform, 1 is YCbCr, 2 is YCCK.
bytes adobe(int transform) {
  return segment(
      0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<unsigned char>(transform)});
}

// Parts are joined unchecked and no end marker is added. A case can therefore put raw bytes such
// as {0x12, 0x34} between segments, and has to pass end_marker itself where the file should end
// properly.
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
  // The marker's distance from 0xC0, as frame() takes it: 9 stands for a 0xC9 header.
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
  // An empty result ends the case here, because the checks below dereference it.
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->frame, c.frame);
  EXPECT_EQ(header->precision, c.precision);
  EXPECT_EQ(header->components, c.components);
  EXPECT_EQ(readers_decode(*header), c.readers_decode) << jpeg_coding_name(*header).toStdString();
  EXPECT_EQ(has_inverted_samples(*header), c.inverted);
}

const bytes comment = segment(0xFE, {'h', 'i'});
// A reader that took all of 0xC0 to 0xCF for frame headers would stop at this segment and miss the
// real frame behind it in baseline_grey.
const bytes tables = segment(0xC4, {0, 1, 2});  // DHT shares the SOF range

// Frames 0 to 2 count as decodable at 8 bits with 1, 3 or 4 components; each refused case departs
// from that in one respect. Inversion takes both four components and the Adobe marker, so
// cmyk_plain and rgb_with_adobe_marker each have one half and stay false. In fill_bytes the frame
// marker is preceded by two spare 0xFF bytes, which have to be skipped.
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

// An APP2 segment of a Multi-Picture Format index, in either byte order:
// a TIFF header and one IFD whose tags (number, type, count, value) are
// `tags`, then the entries of two pictures, the first `first_size` bytes.
bytes multi_picture_index(bool little, std::uint32_t first_size,
                          const std::vector<std::array<std::uint32_t, 4>>& tags) {
  // Kept apart from the segment's body because offsets inside it count from the byte order mark,
  // not from the "MPF" name before it.
  bytes tiff;
  // Writes the low `size` bytes of the value in the chosen order: put(42, 2) gives 2A 00 when
  // little-endian and 00 2A when big-endian.
  const auto put = [&](std::uint32_t value, int size) {
    for (int n = 0; n < size; ++n) {
      const int shift = 8 * (little ? n : size - 1 - n);
      tiff.push_back(static_cast<unsigned char>(value >> shift));
    }
  };
  const unsigned char order = little ? 'I' : 'M';
  tiff.insert(tiff.end(), {order, order});
  put(42, 2);
  // The IFD's offset: it starts right behind this 8-byte header.
  put(8, 4);
  put(static_cast<std::uint32_t>(tags.size()), 2);
  for (const auto& [tag, type, count, value] : tags) {
    put(tag, 2);
    put(type, 2);
    put(count, 4);
    put(value, 4);
  }
  put(0, 4);  // no next IFD
  // Attribute, size, offset, the two dependent pictures: the first (a
  // baseline primary picture) at 0, a preview of 1000 bytes after it.
  for (const std::uint32_t value : {0x030000u, first_size, 0u, 0u}) {
    put(value, 4);
  }
  // The second picture's offset is the first one's size, since it follows directly. The last zero
  // covers both 2-byte dependent picture numbers, which makes the entry 16 bytes.
  for (const std::uint32_t value : {0x010001u, 1000u, first_size, 0u}) {
    put(value, 4);
  }
  bytes body{'M', 'P', 'F', 0};
  body.insert(body.end(), tiff.begin(), tiff.end());
  return segment(0xE2, body);
}

// The index's one tag: the MP Entry of two pictures, 16 bytes each, right
// after the IFD (TIFF header 8, count 2, one tag 12, next IFD 4).
const std::vector<std::array<std::uint32_t, 4>> entries_tag = {{0xB002, 7, 32, 26}};

struct multi_picture_case {
  const char* name;
  bytes file;
  bool multi_picture;
  // 0 where no size could be read, even if an index was found.
  std::size_t first_picture_size;
};

class multi_picture_test : public ::testing::TestWithParam<multi_picture_case> {};

TEST_P(multi_picture_test, finds_the_index_and_the_first_pictures_size) {
  const multi_picture_case& c = GetParam();
  const auto header = read_jpeg_header(c.file);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->multi_picture, c.multi_picture);
  EXPECT_EQ(header->first_picture_size, c.first_picture_size);
}

// Shares the 0xE2 marker with the Multi-Picture index, so a reader has to compare the name in the
// body to tell them apart.
const bytes icc_profile = segment(0xE2, {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0});

// The size 70000 is 0x11170, so reading just 16 bits of the field would give 4464. An index behind
// the frame header goes unseen because header reading ends at the frame. The last three indexes
// are recognised but yield size 0: one has a version tag and no entries tag, one points to offset
// 60 in 58 bytes of TIFF data, and one announces nine tags and ends there.
INSTANTIATE_TEST_SUITE_P(
    jpeg_markers, multi_picture_test,
    ::testing::Values(
        multi_picture_case{"none", jpeg({icc_profile, frame(0, 8, 3)}), false, 0},
        multi_picture_case{"little_endian",
                           jpeg({multi_picture_index(true, 70000, entries_tag), frame(0, 8, 3)}),
                           true, 70000},
        multi_picture_case{
            "big_endian_after_a_profile",
            jpeg({icc_profile, multi_picture_index(false, 70000, entries_tag), frame(2, 8, 3)}),
            true, 70000},
        multi_picture_case{"after_the_frame_header_unseen",
                           jpeg({frame(0, 8, 3), multi_picture_index(true, 70000, entries_tag)}),
                           false, 0},
        multi_picture_case{
            "no_entries_tag",
            jpeg({multi_picture_index(true, 70000, {{0xB000, 7, 4, 0x30303130}}), frame(0, 8, 3)}),
            true, 0},
        multi_picture_case{
            "entries_past_the_segment",
            jpeg({multi_picture_index(true, 70000, {{0xB002, 7, 32, 60}}), frame(0, 8, 3)}), true,
            0},
        multi_picture_case{
            "tags_past_the_segment",
            jpeg({segment(0xE2, {'M', 'P', 'F', 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0}),
                  frame(0, 8, 3)}),
            true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(jpeg_markers, damaged_or_foreign_bytes_give_no_header) {
  // The frame segment claims 6 bytes of body, but dropping 3 of the file's 12 bytes leaves just 3
  // of them.
  const bytes cut = [] {
    bytes b = jpeg({frame(0, 8, 3)});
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
    // The index is printed because the cases have no names, and EXPECT lets the remaining ones run
    // after a failure.
    EXPECT_FALSE(read_jpeg_header(cases[n]).has_value()) << "case " << n;
  }
}

// A frame header with its components' ids, each sampled 1x1.
bytes frame_of(int n, const bytes& ids) {
  // Precision 8, height 16 and width 16 come first; then each component takes three bytes: its id,
  // its sampling and quantisation table 0.
  bytes body{8, 0, 16, 0, 16, static_cast<unsigned char>(ids.size())};
  for (const unsigned char id : ids) {
    body.insert(body.end(), {id, 0x11, 0});
  }
  return segment(static_cast<unsigned char>(0xC0 + n), body);
}

// A scan header of components `ids` over coefficients first..last at bits
// `bits` (high nibble: the previous bit, low: this one), then `data`.
bytes scan(const bytes& ids, int first, int last, int bits, const bytes& data) {
  bytes body{static_cast<unsigned char>(ids.size())};
  for (const unsigned char id : ids) {
    body.insert(body.end(), {id, 0});
  }
  body.insert(body.end(), {static_cast<unsigned char>(first), static_cast<unsigned char>(last),
                           static_cast<unsigned char>(bits)});
  // The segment's length covers the scan header alone. Entropy-coded data has no length of its
  // own, so a reader must search it for the next real marker.
  bytes out = segment(0xDA, body);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

const bytes end_marker{0xFF, 0xD9};
// Entropy-coded data with a stuffed 0xFF, a restart marker and fill bytes.
const bytes coded{0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xFF, 0xD1, 0x78};

// The first three scans leave both components' coefficient 0, and the rest of component 1, one bit
// short; component 2's rest is already complete. The last two scans supply the missing bits, so
// dropping either leaves the picture incomplete. Defined below `coded`, since objects at this
// level are initialised in order.
const bytes progressive_scans = [] {
  bytes out;
  for (const bytes& part : {scan({1, 2}, 0, 0, 0x01, coded), scan({1}, 1, 63, 0x01, coded),
                            scan({2}, 1, 63, 0x00, coded), scan({1, 2}, 0, 0, 0x10, coded),
                            scan({1}, 1, 63, 0x10, coded)}) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}();

struct extent_case {
  const char* name;
  bytes file;
  std::size_t end;  // SIZE_MAX: the whole file
  bool end_marker;
  bool scans_cover_image;
};

class jpeg_extent_test : public ::testing::TestWithParam<extent_case> {};

TEST_P(jpeg_extent_test, finds_where_the_picture_ends_and_whether_its_scans_cover_it) {
  const extent_case& c = GetParam();
  const auto extent = read_jpeg_extent(c.file);
  ASSERT_TRUE(extent.has_value());
  // SIZE_MAX stands in for the file's own size, so a case built in place need not work out its
  // length.
  EXPECT_EQ(extent->end, c.end == SIZE_MAX ? c.file.size() : c.end);
  EXPECT_EQ(extent->end_marker, c.end_marker);
  EXPECT_EQ(extent->scans_cover_image, c.scans_cover_image);
}

// 52 bytes: start marker 2, comment 6, frame 19, scan header 14 and data 11. The cuts in the cases
// below are counted from this layout.
const bytes baseline = jpeg({comment, frame_of(0, {1, 2, 3}), scan({1, 2, 3}, 0, 63, 0, coded)});
const bytes progressive = jpeg({frame_of(2, {1, 2}), tables, progressive_scans});

bytes with(bytes file, const bytes& tail) {
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// The size must not exceed the file's, as resize would then pad with zeros instead of cutting.
bytes cut(bytes file, std::size_t size) {
  file.resize(size);
  return file;
}

// Dropping 5 bytes of baseline ends it right after the restart marker FF D0, and dropping 9 ends
// it on the 0xFF whose zero is gone. Both still count as covered, because coverage follows from
// the scan headers and not from how much data arrived. Keeping 12 bytes leaves just the frame's
// marker and length, so no scan is seen. The last case removes component 1's final scan, which
// leaves its coefficients 1 to 63 without their lowest bit.
INSTANTIATE_TEST_SUITE_P(
    jpeg_markers, jpeg_extent_test,
    ::testing::Values(
        extent_case{"baseline", with(baseline, end_marker), baseline.size() + 2, true, true},
        extent_case{"a_trailer_is_left_out",
                    with(with(baseline, end_marker), with(coded, end_marker)), baseline.size() + 2,
                    true, true},
        extent_case{"only_the_end_marker_missing", baseline, SIZE_MAX, false, true},
        extent_case{"cut_inside_the_scan", cut(baseline, baseline.size() - 5), SIZE_MAX, false,
                    true},
        extent_case{"cut_between_stuffed_ff_and_its_zero", cut(baseline, baseline.size() - 9),
                    SIZE_MAX, false, true},
        extent_case{"cut_inside_a_segment", cut(baseline, 12), SIZE_MAX, false, false},
        extent_case{"a_component_without_a_scan",
                    jpeg({frame_of(1, {1, 2}), scan({1}, 0, 63, 0, coded), end_marker}), SIZE_MAX,
                    true, false},
        extent_case{
            "components_in_scans_of_their_own",
            jpeg({frame_of(1, {1, 2}), scan({1}, 0, 63, 0, coded), scan({2}, 0, 63, 0, coded)}),
            SIZE_MAX, false, true},
        extent_case{"progressive", with(progressive, end_marker), progressive.size() + 2, true,
                    true},
        extent_case{"progressive_without_its_end_marker", progressive, SIZE_MAX, false, true},
        extent_case{"progressive_ending_between_scans",
                    cut(progressive, progressive.size() - scan({1}, 1, 63, 0x10, coded).size()),
                    SIZE_MAX, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a file cut short, which still has an extent, these break the marker structure: two stray
// bytes after a complete segment, or a length of 1 that cannot even cover its own two bytes.
TEST(jpeg_markers, bytes_that_are_no_jpeg_or_hold_no_marker_where_one_belongs_give_no_extent) {
  EXPECT_FALSE(read_jpeg_extent(bytes{}).has_value());
  EXPECT_FALSE(read_jpeg_extent(bytes{0x89, 'P', 'N', 'G'}).has_value());
  EXPECT_FALSE(read_jpeg_extent(jpeg({comment, {0x12, 0x34}, end_marker})).has_value());
  EXPECT_FALSE(read_jpeg_extent(jpeg({{0xFF, 0xFE, 0x00, 0x01}})).has_value());
}

}  // namespace
}  // namespace quirefold
