/*
 * Walks the segments of a JPEG up to its first frame header and answers questions from what it
 * found, without touching pixel data. The walk fills one jpeg_header, and the later functions
 * judge or name the coding from that alone. An Adobe segment counts just when it comes before the
 * frame header, because the walk stops there.
 */
#include "assembly/jpeg_markers.h"

#include <cstddef>
#include <cstring>

namespace quirefold {

namespace {

constexpr unsigned char marker_prefix = 0xFF;
constexpr unsigned char soi = 0xD8;
constexpr unsigned char app14 = 0xEE;

bool is_frame_header(unsigned char marker) {
  // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM, RST0..7.
bool has_no_length(unsigned char marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

std::optional<jpeg_header> read_jpeg_header(std::span<const unsigned char> file) {
  if (file.size() < 4 || file[0] != marker_prefix || file[1] != soi) {
    return std::nullopt;
  }
  jpeg_header header;
  std::size_t at = 2;
  while (at + 1 < file.size()) {
    if (file[at] != marker_prefix) {
      return std::nullopt;  // data where a marker belongs
    }
    const unsigned char marker = file[at + 1];
    if (marker == marker_prefix) {
      ++at;  // fill byte
      continue;
    }
    // From here `at` is the offset of the length field. It is at most the file size, so the
    // subtractions below cannot wrap.
    at += 2;
    if (has_no_length(marker)) {
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) {
      return std::nullopt;  // end of image or scan data before any frame header
    }
    if (file.size() - at < 2) {
      return std::nullopt;
    }
    // Big-endian, and counting its own two bytes: 00 11 is 17, so 15 bytes of payload follow and
    // the next marker is 17 bytes on.
    const std::size_t length = (std::size_t{file[at]} << 8) | file[at + 1];
    if (length < 2 || length > file.size() - at) {
      return std::nullopt;
    }
    const unsigned char* segment = file.data() + at + 2;
    const std::size_t size = length - 2;
    // Twelve bytes are needed since the transform is read from index 11.
    if (marker == app14 && size >= 12 && std::memcmp(segment, "Adobe", 5) == 0) {
      header.adobe = true;
      header.adobe_transform = segment[11];
    } else if (is_frame_header(marker)) {
      // Precision, two bytes each for height and width, then the component count: six bytes, the
      // last at index 5.
      if (size < 6) {
        return std::nullopt;
      }
      header.frame = marker - 0xC0;
      header.precision = segment[0];
      header.components = segment[5];
      return header;
    }
    at += length;
  }
  return std::nullopt;
}

bool readers_decode(const jpeg_header& header) {
  return header.frame >= 0 && header.frame <= 2 && header.precision == 8 &&
         (header.components == 1 || header.components == 3 || header.components == 4);
}

std::string jpeg_coding_name(const jpeg_header& header) {
  std::string coding;
  switch (header.frame) {
    case 0:
      coding = "baseline";
      break;
    case 1:
      coding = "extended";
      break;
    case 2:
      coding = "progressive";
      break;
    case 3:
      coding = "lossless";
      break;
    case 5:
    case 6:
    case 7:
      coding = "hierarchical";
      break;
    case 9:
    case 10:
      coding = "arithmetic-coded";
      break;
    case 11:
      coding = "arithmetic-coded lossless";
      break;
    // For headers from the walk, 13, 14 and 15 are what is left.
    default:
      coding = "arithmetic-coded hierarchical";
      break;
  }
  return coding + ", " + std::to_string(header.precision) + "-bit, " +
         std::to_string(header.components) + "-component JPEG";
}

// The transform value plays no part: four components and an Adobe segment are enough.
bool has_inverted_samples(const jpeg_header& header) {
  return header.components == 4 && header.adobe;
}

}  // namespace quirefold
