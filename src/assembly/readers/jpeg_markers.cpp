/*
 * Walks the marker segments of a JPEG without decoding any samples. Both walks start after the
 * start marker and step from segment to segment by the length each one states. read_jpeg_header
 * stops at the first frame header and returns it with what the Adobe and Multi-Picture segments
 * before it said. read_jpeg_extent goes on to the end marker, passing frame and scan headers to a
 * scan_coverage and jumping over the coded data with entropy_data_end. The functions at the end
 * judge a finished jpeg_header alone, and no state outlives a call.
 */
#include "assembly/readers/jpeg_markers.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace quirefold {

namespace {

constexpr unsigned char marker_prefix = 0xFF;
constexpr unsigned char soi = 0xD8;
constexpr unsigned char app2 = 0xE2;
constexpr unsigned char app14 = 0xEE;

bool is_frame_header(unsigned char marker) {
  // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM, RST0..7.
bool has_no_length(unsigned char marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

constexpr unsigned char eoi = 0xD9;
constexpr unsigned char sos = 0xDA;

bool is_progressive(unsigned char marker) {
  return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
}

// Which coefficients of each component the scans so far code, and to
// which bit: a progressive image is whole once every coefficient is
// refined down to bit 0, a sequential one once each component had a scan.
class scan_coverage {
 public:
  void frame(unsigned char marker, std::span<const unsigned char> segment) {
    // A segment too short to hold the component count leaves framed_ unset, so a later frame
    // header can still supply the components.
    if (framed_ || segment.size() < 6) {
      return;  // a hierarchical image's later frames code the same components
    }
    framed_ = true;
    progressive_ = is_progressive(marker);
    const std::size_t count = segment[5];
    // Three bytes describe each component, its id first. A count larger than the segment can hold
    // stops at the last id present.
    for (std::size_t n = 0; n < count && 6 + 3 * n < segment.size(); ++n) {
      components_.push_back({segment[6 + 3 * n], {}});
      components_.back().lowest_bit.fill(never);
    }
  }

  void scan(std::span<const unsigned char> segment) {
    // A count byte, two bytes per component and three closing bytes: 10 bytes for three
    // components. A shorter segment is ignored, which keeps the indexing below within bounds.
    if (segment.empty() || segment.size() < 1 + 2 * std::size_t{segment[0]} + 3) {
      return;
    }
    const std::size_t count = segment[0];
    // The closing bytes give the first and last coefficient and, in the low half of the third, the
    // bit reached. A progressive scan with 1, 5 and 2 there brings coefficients 1 to 5 down to bit
    // 2, and later scans must refine them to 0. The cap at 63 keeps k inside lowest_bit. A
    // sequential scan counts as all 64 coefficients at bit 0.
    const std::size_t first = progressive_ ? segment[1 + 2 * count] : 0;
    const std::size_t last = progressive_ ? std::min<std::size_t>(segment[2 + 2 * count], 63) : 63;
    const unsigned char bit = progressive_ ? segment[3 + 2 * count] & 0x0F : 0;
    for (std::size_t n = 0; n < count; ++n) {
      for (component& c : components_) {
        if (c.id != segment[1 + 2 * n]) {
          continue;
        }
        for (std::size_t k = first; k <= last; ++k) {
          // Taking the minimum means a repeated or coarser scan cannot undo what an earlier one
          // reached.
          c.lowest_bit[k] = std::min(c.lowest_bit[k], bit);
        }
      }
    }
  }

  bool whole() const {
    // Without the test for empty, all_of would call an image with no frame header whole.
    return !components_.empty() &&
           std::all_of(components_.begin(), components_.end(), [](const component& c) {
             return std::all_of(c.lowest_bit.begin(), c.lowest_bit.end(),
                                [](unsigned char bit) { return bit == 0; });
           });
  }

 private:
  // Higher than any bit a scan can state (0 to 15), so the first scan replaces it, and a
  // coefficient that no scan codes keeps whole() false.
  static constexpr unsigned char never = 0xFF;
  struct component {
    unsigned char id;
    std::array<unsigned char, 64> lowest_bit;
  };
  bool framed_ = false;
  bool progressive_ = false;
  std::vector<component> components_;
};

// Where the entropy-coded data that starts at `at` ends: at the first
// marker other than a stuffed zero or a restart marker, or at the end of
// `file`.
std::size_t entropy_data_end(std::span<const unsigned char> file, std::size_t at) {
  while (at < file.size()) {
    const void* found = std::memchr(file.data() + at, marker_prefix, file.size() - at);
    if (found == nullptr) {
      return file.size();
    }
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - file.data());
    // A lone 0xFF as the last byte has no marker code after it, so it counts as data.
    if (at + 1 >= file.size()) {
      return file.size();
    }
    const unsigned char next = file[at + 1];
    if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;
    } else if (next == marker_prefix) {
      // Moves one byte only, since the second 0xFF may itself begin the marker: in FF FF D9 the
      // position returned is that of the second FF.
      ++at;  // fill bytes before a marker
    } else {
      return at;
    }
  }
  return file.size();
}

// The first picture's size in the Multi-Picture Format index `index`
// (CIPA DC-007: an APP2 segment's data after "MPF\0", a TIFF header and
// one IFD, whose MP Entry tag lists each picture, the first one first);
// 0 where it does not say.
std::size_t first_picture_size(std::span<const unsigned char> index) {
  const auto holds = [&](std::size_t at, std::size_t bytes) {
    // Subtracts instead of adding, so that a huge offset from the file cannot wrap round and pass.
    return at <= index.size() && bytes <= index.size() - at;
  };
  if (!holds(0, 8)) {
    return 0;
  }
  const bool little = std::memcmp(index.data(), "II*\0", 4) == 0;
  if (!little && std::memcmp(index.data(), "MM\0*", 4) != 0) {
    return 0;
  }
  // Reads in the byte order the header declared and checks no bounds; each call follows a holds()
  // that covers its bytes.
  const auto number = [&](std::size_t at, int bytes) {
    std::size_t value = 0;
    for (int n = 0; n < bytes; ++n) {
      value |= std::size_t{index[at + static_cast<std::size_t>(little ? n : bytes - 1 - n)]}
               << (8 * n);
    }
    return value;
  };
  // Offsets count from the start of `index`, where the TIFF header stands.
  const std::size_t ifd = number(4, 4);
  if (!holds(ifd, 2)) {
    return 0;
  }
  const std::size_t tags = number(ifd, 2);
  for (std::size_t n = 0; n < tags; ++n) {
    // Entries of 12 bytes follow the two-byte count: tag at 0, length of the value at 4, offset of
    // the value at 8.
    const std::size_t tag = ifd + 2 + 12 * n;
    if (!holds(tag, 12)) {
      return 0;
    }
    constexpr std::size_t mp_entry = 0xB002;
    if (number(tag, 2) != mp_entry) {
      continue;
    }
    // Each picture's entry: attribute, size, offset, two dependent ones.
    const std::size_t entries = number(tag + 8, 4);
    if (number(tag + 4, 4) < 16 || !holds(entries, 16)) {
      return 0;
    }
    return number(entries + 4, 4);
  }
  return 0;
}

}  // namespace

std::optional<jpeg_extent> read_jpeg_extent(std::span<const unsigned char> file) {
  if (file.size() < 2 || file[0] != marker_prefix || file[1] != soi) {
    return std::nullopt;
  }
  scan_coverage coverage;
  // Coverage is worked out when cut() is called, so it reflects the scans seen up to that point.
  const auto cut = [&] { return jpeg_extent{file.size(), false, coverage.whole()}; };
  std::size_t at = 2;
  for (;;) {
    if (at + 1 >= file.size()) {
      return cut();
    }
    if (file[at] != marker_prefix) {
      return std::nullopt;
    }
    const unsigned char marker = file[at + 1];
    if (marker == marker_prefix) {
      ++at;
      continue;
    }
    at += 2;
    if (marker == eoi) {
      return jpeg_extent{at, true, coverage.whole()};
    }
    if (has_no_length(marker)) {
      continue;
    }
    if (file.size() - at < 2) {
      return cut();
    }
    // The length includes its own two bytes, so 2 is the least valid value. Bytes 00 11 give 17
    // and a segment of 15, which fits a frame header of three components (6 + 3 * 3).
    const std::size_t length = (std::size_t{file[at]} << 8) | file[at + 1];
    if (length < 2) {
      return std::nullopt;
    }
    if (length > file.size() - at) {
      return cut();
    }
    const std::span<const unsigned char> segment = file.subspan(at + 2, length - 2);
    at += length;
    if (is_frame_header(marker)) {
      coverage.frame(marker, segment);
    } else if (marker == sos) {
      coverage.scan(segment);
      // Leaves `at` on the marker after the scan, which the next turn reads; where the data runs
      // to the end of the file, that turn returns cut().
      at = entropy_data_end(file, at);
    }
  }
}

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
    const std::size_t length = (std::size_t{file[at]} << 8) | file[at + 1];
    if (length < 2 || length > file.size() - at) {
      return std::nullopt;
    }
    const unsigned char* segment = file.data() + at + 2;
    const std::size_t size = length - 2;
    // The transform is the twelfth byte of the segment, hence the least size of 12.
    if (marker == app14 && size >= 12 && std::memcmp(segment, "Adobe", 5) == 0) {
      header.adobe = true;
      header.adobe_transform = segment[11];
    } else if (marker == app2 && size >= 4 && std::memcmp(segment, "MPF", 4) == 0) {
      header.multi_picture = true;
      header.first_picture_size = first_picture_size({segment + 4, size - 4});
    } else if (is_frame_header(marker)) {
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
  // A default jpeg_header, with frame at -1, is refused here.
  return header.frame >= 0 && header.frame <= 2 && header.precision == 8 &&
         (header.components == 1 || header.components == 3 || header.components == 4);
}

QString jpeg_coding_name(const jpeg_header& header) {
  const char* coding = nullptr;
  switch (header.frame) {
    case 0:
      // The macro only marks the word for translation; the lookup happens in the return statement.
      coding = QT_TRANSLATE_NOOP("jpeg", "baseline");
      break;
    case 1:
      coding = QT_TRANSLATE_NOOP("jpeg", "extended");
      break;
    case 2:
      coding = QT_TRANSLATE_NOOP("jpeg", "progressive");
      break;
    case 3:
      coding = QT_TRANSLATE_NOOP("jpeg", "lossless");
      break;
    case 5:
    case 6:
    case 7:
      coding = QT_TRANSLATE_NOOP("jpeg", "hierarchical");
      break;
    case 9:
    case 10:
      coding = QT_TRANSLATE_NOOP("jpeg", "arithmetic-coded");
      break;
    case 11:
      coding = QT_TRANSLATE_NOOP("jpeg", "arithmetic-coded lossless");
      break;
    // For a header from read_jpeg_header this means 13 to 15, as is_frame_header lets 4, 8 and 12
    // through to no header.
    default:
      coding = QT_TRANSLATE_NOOP("jpeg", "arithmetic-coded hierarchical");
      break;
  }
  return QCoreApplication::translate("jpeg", "%1, %2-bit, %3-component JPEG")
      .arg(QCoreApplication::translate("jpeg", coding))
      .arg(header.precision)
      .arg(header.components);
}

bool has_inverted_samples(const jpeg_header& header) {
  return header.components == 4 && header.adobe;
}

}  // namespace quirefold
