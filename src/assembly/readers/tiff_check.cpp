/*
 * Walks the chain of image directories in a classic TIFF and throws a failure when a field points
 * outside the file or an image uses a feature listed here as wrongly decoded by MuPDF. Every read
 * goes through a bounds-checked reader that knows the byte order. Each directory is checked in
 * full before a visitor sees its fields; one entry point passes a visitor that does nothing, the
 * other uses it to find a lone G4 strip. The pixel data itself is not read.
 */
#include "assembly/readers/tiff_check.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>

#include <cstdint>
#include <set>
#include <string>

namespace quirefold {

namespace {

// `reason` is marked for translation where it is written.
[[noreturn]] void refuse(const char* reason) { fail(QCoreApplication::translate("tiff", reason)); }

// The byte order is fixed by the first byte: 'I' is little-endian, anything else is taken as
// big-endian. A wrong guess does no harm, because the test for 42 in walk_directories then ends
// the walk.
class tiff_reader {
 public:
  explicit tiff_reader(std::span<const unsigned char> file)
      : file_(file), little_(file.size() >= 2 && file[0] == 'I') {}

  bool little_endian() const { return little_; }

  std::uint32_t u16(std::uint64_t at) const {
    check(at, 2);
    const unsigned char* p = file_.data() + at;
    return little_ ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
  }

  std::uint32_t u32(std::uint64_t at) const {
    check(at, 4);
    const unsigned char* p = file_.data() + at;
    return little_ ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                         (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24)
                   : (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
  }

  void check(std::uint64_t at, std::uint64_t size) const {
    // The order matters: once `at` is known to lie within the file, the subtraction cannot wrap,
    // whereas at + size is never formed.
    if (at > file_.size() || size > file_.size() - at) {
      refuse(
          QT_TRANSLATE_NOOP("tiff", "damaged TIFF image: a field lies past the end of the file"));
    }
  }

 private:
  std::span<const unsigned char> file_;
  bool little_;
};

// Bytes for one value of a TIFF field type. Types not listed count as one byte a value.
std::uint64_t type_size(std::uint32_t type) {
  switch (type) {
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 1;
  }
}

// A count of 0 stands for a field that the directory lacks; the defaults give just that.
struct field {
  std::uint32_t type = 0;
  std::uint64_t count = 0;
  std::uint64_t at = 0;  // where its values are
};

// The `n`th value of a SHORT or LONG field.
std::uint32_t value(const tiff_reader& tiff, const field& f, std::uint64_t n = 0) {
  // Right only for types 3 and 4, which check_directory ensures for the fields it keeps. `n` must
  // be below the count, as only that range was checked against the file.
  return f.type == 3 ? tiff.u16(f.at + 2 * n) : tiff.u32(f.at + 4 * n);
}

// The fields of a directory that the checks, and a G4 strip, need.
struct directory_fields {
  field width, height, bits, compression, photometric, fill_order, offsets, samples, byte_counts,
      t6_options, predictor, extra, colormap, orientation;
};

// `at` is a copy, so the caller may pass the same variable for `at` and `next`. All entries are
// bounds-checked, including those whose tag is not used.
directory_fields check_directory(const tiff_reader& tiff, std::uint64_t at, std::uint64_t file_size,
                                 std::uint64_t& next) {
  const std::uint32_t entries = tiff.u16(at);
  // Covers the 12-byte entries and the 4-byte link after them. A directory at 8 with 10 entries
  // has them at 10 to 129 and the link at 130.
  tiff.check(at + 2, std::uint64_t{entries} * 12 + 4);
  directory_fields fields;
  auto& [width, height, bits, compression, photometric, fill_order, offsets, samples, byte_counts,
         t6_options, predictor, extra, colormap, orientation] = fields;
  for (std::uint32_t n = 0; n < entries; ++n) {
    const std::uint64_t entry = at + 2 + std::uint64_t{n} * 12;
    field f;
    f.type = tiff.u16(entry + 2);
    f.count = tiff.u32(entry + 4);
    // A 32-bit count times at most 8 cannot overflow 64 bits.
    const std::uint64_t size = f.count * type_size(f.type);
    if (size > file_size) {
      refuse(QT_TRANSLATE_NOOP("tiff",
                               "damaged TIFF image: a field claims more data than the file holds"));
    }
    // Up to 4 bytes of values sit in the entry itself; beyond that the entry holds their offset.
    // Two SHORTs are inline, three take 6 bytes and lie elsewhere.
    f.at = size <= 4 ? entry + 8 : tiff.u32(entry + 8);
    tiff.check(f.at, size);
    // Fields skipped here count as absent later, so value is never used on a type it cannot read.
    // A tag that comes twice keeps its last usable entry.
    if (f.count == 0 || (f.type != 3 && f.type != 4)) {
      continue;
    }
    switch (tiff.u16(entry)) {
      case 256:
        width = f;
        break;
      case 257:
        height = f;
        break;
      case 258:
        bits = f;
        break;
      case 259:
        compression = f;
        break;
      case 262:
        photometric = f;
        break;
      case 266:
        fill_order = f;
        break;
      case 273:
        offsets = f;
        break;
      case 277:
        samples = f;
        break;
      case 279:
        byte_counts = f;
        break;
      case 293:
        t6_options = f;
        break;
      case 274:
        orientation = f;
        break;
      case 317:
        predictor = f;
        break;
      case 320:
        colormap = f;
        break;
      case 338:
        extra = f;
        break;
      default:
        break;
    }
  }
  next = tiff.u32(at + 2 + std::uint64_t{entries} * 12);
  // Looks at the first component's depth only; a missing field means 1 bit.
  const std::uint32_t depth = bits.count > 0 ? value(tiff, bits) : 1;
  if (predictor.count > 0 && value(tiff, predictor) == 2 && depth == 16) {
    refuse(QT_TRANSLATE_NOOP("tiff",
                             "it is a TIFF image with 16-bit samples and a horizontal predictor, "
                             "which MuPDF decodes wrongly"));
  }
  // An image can have several extra samples, and one marked 1 is enough to refuse it.
  for (std::uint64_t n = 0; n < extra.count; ++n) {
    if (value(tiff, extra, n) == 1) {
      refuse(QT_TRANSLATE_NOOP(
          "tiff",
          "it is a TIFF image with premultiplied (associated) alpha, which MuPDF decodes "
          "wrongly"));
    }
  }
  if (orientation.count > 0 && value(tiff, orientation) != 1) {
    refuse(QT_TRANSLATE_NOOP(
        "tiff",
        "it is a TIFF image whose Orientation field turns or mirrors it, which MuPDF "
        "ignores"));
  }
  if (tiff.little_endian() && photometric.count > 0 && value(tiff, photometric) == 3 &&
      colormap.type == 3) {
    for (std::uint64_t n = 0; n < colormap.count; ++n) {
      const std::uint32_t entry = value(tiff, colormap, n);
      // An entry with two equal bytes reads the same in either order: 0x8080 passes, 0x8000 is
      // refused. A colour map made only of such entries is therefore accepted.
      if ((entry & 0xFF) != (entry >> 8)) {
        refuse(QT_TRANSLATE_NOOP(
            "tiff",
            "it is a little-endian TIFF image with a colour map, which MuPDF reads "
            "wrongly"));
      }
    }
  }
  return fields;
}

// A field's first value, or `otherwise` where the directory has none.
std::uint32_t first_value(const tiff_reader& tiff, const field& f, std::uint32_t otherwise) {
  return f.count > 0 ? value(tiff, f) : otherwise;
}

// The directories of the file, each checked.
template <typename Visit>
void walk_directories(std::span<const unsigned char> file, Visit&& visit) {
  const tiff_reader tiff(file);
  // The size test comes first, since u16 and u32 would refuse a shorter file rather than leave it
  // to MuPDF.
  if (file.size() < 8 || tiff.u16(2) != 42) {
    return;  // not a classic TIFF: MuPDF says what it makes of it
  }
  std::set<std::uint64_t> seen;
  std::uint64_t next = tiff.u32(4);
  while (next != 0) {
    // An offset met before means a loop; the cap of 65536 directories bounds the walk even when
    // all offsets differ.
    if (!seen.insert(next).second || seen.size() > 65536) {
      refuse(QT_TRANSLATE_NOOP("tiff", "damaged TIFF image: its image directories run in a loop"));
    }
    visit(tiff, check_directory(tiff, next, file.size(), next));
  }
}

}  // namespace

// The empty visitor is enough: the walk does the checks and throws. A normal return also covers
// files that are not classic TIFF.
void check_tiff(std::span<const unsigned char> file) {
  walk_directories(file, [](const tiff_reader&, const directory_fields&) {});
}

// Runs the same checks as check_tiff and throws likewise. An image that merely does not fit the G4
// case gives std::nullopt.
std::optional<tiff_g4_strip> tiff_g4_of(std::span<const unsigned char> file) {
  std::optional<tiff_g4_strip> strip;
  int images = 0;
  walk_directories(file, [&](const tiff_reader& tiff, const directory_fields& f) {
    ++images;
    // The default of 2 makes a missing photometric field fail the test for 0 or 1 below.
    const std::uint32_t photometric = first_value(tiff, f.photometric, 2);
    if (first_value(tiff, f.compression, 1) != 4 || first_value(tiff, f.bits, 1) != 1 ||
        first_value(tiff, f.samples, 1) != 1 || first_value(tiff, f.fill_order, 1) != 1 ||
        first_value(tiff, f.t6_options, 0) != 0 || photometric > 1 || f.offsets.count != 1 ||
        f.byte_counts.count != 1 || f.width.count == 0 || f.height.count == 0) {
      return;
    }
    const std::uint32_t width = value(tiff, f.width);
    const std::uint32_t height = value(tiff, f.height);
    const std::uint32_t offset = value(tiff, f.offsets);
    const std::uint32_t size = value(tiff, f.byte_counts);
    // The strip's offset is compared before its size, so that the subtraction cannot wrap. The
    // limit on the sides keeps both casts to int in range.
    if (width == 0 || height == 0 || width > 1u << 20 || height > 1u << 20 || size == 0 ||
        offset > file.size() || size > file.size() - offset) {
      return;
    }
    strip = tiff_g4_strip{static_cast<int>(width), static_cast<int>(height), photometric == 1,
                          offset, size};
  });
  // A second directory rules the strip out even if the first one qualified, since the result
  // describes one image only.
  if (images != 1) {
    return std::nullopt;
  }
  return strip;
}

}  // namespace quirefold
