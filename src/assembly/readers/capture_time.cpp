/*
 * Finds the time a picture was taken or a PDF was made and gives it as one sortable number of
 * milliseconds. capture_time picks the container by the file's leading bytes. For a picture, a
 * walker for that container returns the span that holds the EXIF block, exif_capture_time looks up
 * the date fields in it, and the text helpers turn them into a number. A PDF's date string comes
 * through MuPDF and goes to pdf_date_time instead. The walkers return spans into the caller's
 * bytes, and an empty span means no EXIF was found, which exif_block takes as invalid, so the
 * result is std::nullopt.
 */
#include "assembly/readers/capture_time.h"

#include "assembly/pdf/mupdf_layer.h"
#include "assembly/readers/exif_block.h"
#include "assembly/readers/iso_boxes.h"

#include <array>
#include <cstring>
#include <string>

namespace quirefold {

namespace {

using iso::big_endian;
using iso::boxes;
using iso::bytes;
using iso::has;
using iso::starts_with;

constexpr std::uint16_t exif_directory_tag = 0x8769;
constexpr std::uint16_t taken_tag = 0x9003;
constexpr std::uint16_t taken_fraction_tag = 0x9291;
constexpr std::uint16_t taken_offset_tag = 0x9011;

constexpr std::int64_t minute_ms = 60'000;
constexpr std::int64_t day_ms = 86'400'000;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  // Years are counted from March, so that a leap day is the last day of its year and shifts no
  // month after it; January and February belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are moved down first to land in the right
  // 400-year era.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era has 146097 days, and 719468 moves the origin to 1970. For 1970-01-01 the year is 1969,
  // the era 4, the year of era 369 and the day of year 306, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// Reads fixed-width decimal fields from a text, each checked to be digits.
class digits_reader {
 public:
  explicit digits_reader(std::string_view text) : text_(text) {}
  bool at_end() const { return at_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[at_]; }
  void skip() { ++at_; }
  // Moves on only when all `width` characters are digits. After a failure the position is
  // unchanged, which pdf_date_time relies on to find the offset's sign where a field was expected.
  std::optional<int> number(std::size_t width) {
    if (text_.size() - std::min(at_, text_.size()) < width) {
      return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const char c = text_[at_ + i];
      if (c < '0' || c > '9') {
        return std::nullopt;
      }
      value = value * 10 + (c - '0');
    }
    at_ += width;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The defaults are what a PDF date means by fields it leaves out: the first of January at
// midnight. Year 0 is refused by milliseconds(), so a year has to be read.
struct civil_time {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Second 60 is let through for leap seconds and counts as the first second of the next minute.
std::optional<std::int64_t> milliseconds(const civil_time& t) {
  // All zeros is how cameras without a set clock write "none".
  if (t.year == 0 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
      t.minute > 59 || t.second > 60) {
    return std::nullopt;
  }
  return days_from_civil(t.year, t.month, t.day) * day_ms +
         ((t.hour * 60 + t.minute) * 60 + t.second) * std::int64_t{1000};
}

// An ASCII field's count includes its closing NUL, so the text is cut at the first one, before the
// parsers see it.
std::string_view as_text(bytes value) {
  std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
  if (const std::size_t end = text.find('\0'); end != std::string_view::npos) {
    text = text.substr(0, end);
  }
  return text;
}

// "YYYY:MM:DD HH:MM:SS"; some writers put dashes in the date or a T
// between date and time.
std::optional<std::int64_t> exif_date_time(std::string_view text) {
  digits_reader in(text);
  civil_time t;
  // Reads one separator, if the field has any, and then the digits. The calls below share the
  // reader's position, so they must stay in the order of the text, and the first that fails ends
  // the chain.
  const auto field = [&](int& into, std::size_t width, std::string_view separators) {
    if (!separators.empty()) {
      if (separators.find(in.peek()) == std::string_view::npos || in.at_end()) {
        return false;
      }
      in.skip();
    }
    const std::optional<int> value = in.number(width);
    into = value.value_or(0);
    return value.has_value();
  };
  if (!field(t.year, 4, {}) || !field(t.month, 2, ":-") || !field(t.day, 2, ":-") ||
      !field(t.hour, 2, " T") || !field(t.minute, 2, ":") || !field(t.second, 2, ":")) {
    return std::nullopt;
  }
  return milliseconds(t);
}

// The first three digits of a fraction of a second, as milliseconds.
std::int64_t fraction_ms(std::string_view text) {
  std::int64_t ms = 0;
  int taken = 0;
  // Stops at the first character that is no digit, such as padding blanks, or after three digits:
  // "123456" gives 123.
  for (const char c : text) {
    if (c < '0' || c > '9' || taken == 3) {
      break;
    }
    ms = ms * 10 + (c - '0');
    ++taken;
  }
  // Fewer than three digits are a decimal fraction, not a count of milliseconds: "5" becomes 500
  // and "07" becomes 70. With no digits the result stays 0.
  for (; taken > 0 && taken < 3; ++taken) {
    ms *= 10;
  }
  return ms;
}

// "+HH:MM" or "-HH:MM", as minutes east of UTC; blanks where unknown.
std::optional<std::int64_t> offset_minutes(std::string_view text) {
  digits_reader in(text);
  const char sign = in.peek();
  if (sign != '+' && sign != '-') {
    return std::nullopt;
  }
  in.skip();
  const std::optional<int> hours = in.number(2);
  if (!hours || in.peek() != ':') {
    return std::nullopt;
  }
  in.skip();
  const std::optional<int> minutes = in.number(2);
  if (!minutes || *hours > 23 || *minutes > 59) {
    return std::nullopt;
  }
  // The sign covers hours and minutes together: "-05:30" gives -330, not -270.
  const std::int64_t east = *hours * 60 + *minutes;
  return sign == '-' ? -east : east;
}

// An EXIF item or box: a four-byte offset to the TIFF header first.
bytes after_tiff_offset(bytes data) {
  if (!has(data, 0, 4)) {
    return {};
  }
  // The offset counts from the end of its own four bytes, so 0 means that the TIFF header starts
  // at byte 4.
  const std::uint64_t offset = big_endian(data, 0, 4);
  if (offset > data.size() - 4) {
    return {};
  }
  return data.subspan(4 + static_cast<std::size_t>(offset));
}

// The item id of the EXIF item in the body of an 'iinf' box; 0 where none.
std::uint32_t exif_item(bytes iinf) {
  if (!has(iinf, 0, 4)) {
    return 0;
  }
  // After four bytes of version and flags comes the entry count, 16 bits in version 0 and 32 in
  // later ones. Its value is not needed, since the walk ends with the boxes.
  const std::size_t count_size = iinf[0] == 0 ? 2 : 4;
  if (!has(iinf, 4, count_size)) {
    return 0;
  }
  boxes entries(iinf.subspan(4 + count_size));
  std::array<char, 4> type{};
  bytes infe;
  while (entries.next(type, infe)) {
    // Versions 2 and 3 carry the item type.
    if (std::string_view(type.data(), 4) != "infe" || !has(infe, 0, 4) || infe[0] < 2) {
      continue;
    }
    // The item id has 16 bits in version 2 and 32 in version 3. A two-byte protection index stands
    // between it and the four-character type, hence the 2 in the sums below.
    const std::size_t id_size = infe[0] == 2 ? 2 : 4;
    if (has(infe, 4, id_size + 2 + 4) && starts_with(infe, "Exif", 4 + id_size + 2)) {
      return static_cast<std::uint32_t>(big_endian(infe, 4, id_size));
    }
  }
  return 0;
}

// Where item `item` lies in the file by the body of an 'iloc' box: its
// first extent, when it is stored in the file itself.
bytes item_data(bytes file, bytes iloc, std::uint32_t item) {
  if (!has(iloc, 0, 8)) {
    return {};
  }
  const int version = iloc[0];
  // The field widths are packed as half bytes: 0x44 in byte 4 means four-byte offsets and
  // four-byte lengths. Only versions 1 and 2 have an index width.
  const std::size_t offset_size = iloc[4] >> 4;
  const std::size_t length_size = iloc[4] & 0x0F;
  const std::size_t base_size = iloc[5] >> 4;
  const std::size_t index_size = version == 1 || version == 2 ? iloc[5] & 0x0F : 0;
  const std::size_t id_size = version < 2 ? 2 : 4;
  std::size_t at = 6;
  if (offset_size > 8 || length_size > 8 || base_size > 8 || index_size > 8 ||
      !has(iloc, at, id_size)) {
    return {};
  }
  const std::uint64_t count = big_endian(iloc, at, id_size);
  at += id_size;
  for (std::uint64_t n = 0; n < count; ++n) {
    // The size of an entry's part before its extents, checked in one go so that the reads below
    // stay inside the box. In version 0 without a base offset it is 2 + 0 + 2 + 0 + 2 = 6 bytes.
    const std::size_t fixed = id_size + (version == 1 || version == 2 ? 2 : 0) + 2 + base_size + 2;
    if (!has(iloc, at, fixed)) {
      return {};
    }
    const std::uint64_t id = big_endian(iloc, at, id_size);
    at += id_size;
    int construction = 0;
    if (version == 1 || version == 2) {
      construction = static_cast<int>(big_endian(iloc, at, 2) & 0x0F);
      at += 2;
    }
    at += 2;  // data reference index
    const std::uint64_t base = big_endian(iloc, at, base_size);
    at += base_size;
    const std::uint64_t extents = big_endian(iloc, at, 2);
    at += 2;
    const std::size_t extent_size = index_size + offset_size + length_size;
    // Dividing rather than multiplying keeps a huge extent count from overflowing, and ensures
    // that the step to the next entry stays inside the box. The 1 avoids dividing by zero when all
    // widths are 0.
    if (extents > (iloc.size() - at) / std::max<std::size_t>(extent_size, 1)) {
      return {};
    }
    if (id == item) {
      // Any other construction method counts offsets from somewhere other than the start of the
      // file.
      if (construction != 0 || extents == 0) {
        return {};
      }
      const std::uint64_t offset = base + big_endian(iloc, at + index_size, offset_size);
      std::uint64_t length = big_endian(iloc, at + index_size + offset_size, length_size);
      // The sum of two 64-bit numbers may wrap around, which shows as a result smaller than
      // `base`.
      if (offset < base || offset > file.size()) {
        return {};
      }
      // Length 0: to the end of the file.
      if (length == 0 || length > file.size() - offset) {
        length = file.size() - offset;
      }
      return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }
    at += static_cast<std::size_t>(extents) * extent_size;
  }
  return {};
}

// 'meta' has four bytes of version and flags before its child boxes, so these are skipped. 'iinf'
// then gives the id of the EXIF item and 'iloc' the place of its bytes.
bytes heif_exif(bytes file) {
  const bytes meta = boxes(file).find("meta");
  if (!has(meta, 0, 4)) {
    return {};
  }
  const bytes children = meta.subspan(4);
  const std::uint32_t item = exif_item(boxes(children).find("iinf"));
  if (item == 0) {
    return {};
  }
  return after_tiff_offset(item_data(file, boxes(children).find("iloc"), item));
}

// Walks the marker segments from just behind the two-byte start marker. The segment returned still
// has its "Exif\0\0" identifier, which exif_block strips.
bytes jpeg_exif(bytes file) {
  std::size_t at = 2;
  while (has(file, at, 4)) {
    if (file[at] != 0xFF) {
      return {};
    }
    const unsigned char marker = file[at + 1];
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    // These markers stand alone, with no length after them.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    // The metadata comes before the first scan.
    if (marker == 0xDA || marker == 0xD9) {
      return {};
    }
    // The length counts its own two bytes but not the marker: at 2 with a length of 16, the
    // content is the 14 bytes from 6 on, and the next marker is at 20.
    const std::size_t length = big_endian(file, at + 2, 2);
    if (length < 2 || !has(file, at + 2, length)) {
      return {};
    }
    const bytes segment = file.subspan(at + 4, length - 2);
    if (marker == 0xE1 && starts_with(segment, std::string_view("Exif\0\0", 6))) {
      return segment;
    }
    at += 2 + length;
  }
  return {};
}

// Chunks follow the 8-byte signature. Each has 12 bytes besides its data: length and type before
// it, a checksum after it, which is not verified here.
bytes png_exif(bytes file) {
  std::size_t at = 8;
  while (has(file, at, 12)) {
    const std::uint64_t length = big_endian(file, at, 4);
    if (length > file.size() - at - 12) {
      return {};
    }
    if (starts_with(file, "eXIf", at + 4)) {
      return file.subspan(at + 8, static_cast<std::size_t>(length));
    }
    if (starts_with(file, "IEND", at + 4)) {
      return {};
    }
    at += 12 + static_cast<std::size_t>(length);
  }
  return {};
}

// Chunks start behind "RIFF", the size and "WEBP". Unlike PNG's, their lengths are little-endian
// and come after the name.
bytes webp_exif(bytes file) {
  std::size_t at = 12;
  while (has(file, at, 8)) {
    const std::uint64_t length = std::uint64_t{file[at + 4]} | std::uint64_t{file[at + 5]} << 8 |
                                 std::uint64_t{file[at + 6]} << 16 |
                                 std::uint64_t{file[at + 7]} << 24;
    if (length > file.size() - at - 8) {
      return {};
    }
    if (starts_with(file, "EXIF", at)) {
      return file.subspan(at + 8, static_cast<std::size_t>(length));
    }
    at += 8 + static_cast<std::size_t>(length) + (length & 1);  // chunks are padded to even
  }
  return {};
}

bytes jxl_exif(bytes file) { return after_tiff_offset(boxes(file).find("Exif")); }

bool is_pdf(bytes file) {
  // Readers take a header within the first kilobyte.
  const std::string_view head(reinterpret_cast<const char*>(file.data()),
                              std::min<std::size_t>(file.size(), 1024));
  return head.find("%PDF-") != std::string_view::npos;
}

std::optional<std::int64_t> pdf_creation_time(bytes file) {
  try {
    // The buffer refers to `file` without copying it, so `file` has to outlive it. It is declared
    // before the document so that it is released after it.
    const buffer_owner buffer(mupdf_call([&](fz_context* ctx) {
      return fz_new_buffer_from_shared_data(ctx, file.data(), file.size());
    }));
    const pdf_owner doc = open_pdf_bytes(buffer.get());
    std::array<char, 64> date{};
    const int length = mupdf_call([&](fz_context* ctx) {
      return pdf_lookup_metadata(ctx, doc.get(), "info:CreationDate", date.data(), date.size());
    });
    if (length <= 0) {
      return std::nullopt;
    }
    return pdf_date_time(date.data());
  } catch (const mupdf_error&) {
    return std::nullopt;  // damaged: no time, and the run says what is wrong
  }
}

}  // namespace

std::optional<std::int64_t> exif_capture_time(bytes exif) {
  const exif_block block(exif);
  const std::optional<exif_field> pointer = block.find(block.first_directory(), exif_directory_tag);
  if (!pointer) {
    return std::nullopt;
  }
  // A directory entry is 12 bytes with its value in the last four, hence the 8. Here that value is
  // the position of the EXIF directory, which holds the three date fields.
  const std::size_t directory = block.read(pointer->at + 8, 4);
  const std::optional<exif_field> taken = block.find(directory, taken_tag);
  if (!taken) {
    return std::nullopt;
  }
  std::optional<std::int64_t> time = exif_date_time(as_text(block.text(*taken)));
  if (!time) {
    return std::nullopt;
  }
  if (const auto fraction = block.find(directory, taken_fraction_tag)) {
    *time += fraction_ms(as_text(block.text(*fraction)));
  }
  // Local time less the offset is UTC: 12:00 at "+02:00" becomes 10:00. A missing or unreadable
  // offset leaves the local time as it is.
  if (const auto offset = block.find(directory, taken_offset_tag)) {
    if (const auto east = offset_minutes(as_text(block.text(*offset)))) {
      *time -= *east * minute_ms;
    }
  }
  return time;
}

std::optional<std::int64_t> pdf_date_time(std::string_view date) {
  if (date.starts_with("D:")) {
    date.remove_prefix(2);
  }
  digits_reader in(date);
  civil_time t;
  const std::optional<int> year = in.number(4);
  if (!year) {
    return std::nullopt;
  }
  t.year = *year;
  // Each later field only where the one before it is there.
  for (int* field : {&t.month, &t.day, &t.hour, &t.minute, &t.second}) {
    // A field that cannot be read ends the loop, and the later ones keep their defaults: "D:2024"
    // is the start of 2024.
    const std::optional<int> value = in.number(2);
    if (!value) {
      break;
    }
    *field = *value;
  }
  std::optional<std::int64_t> time = milliseconds(t);
  if (!time) {
    return std::nullopt;
  }
  const char sign = in.peek();
  if (sign == '+' || sign == '-') {
    in.skip();
    // Missing hours or minutes count as 0, and the apostrophe between them may be absent.
    // "+02'30'" is 150 minutes east, which are taken off to reach UTC.
    const int hours = in.number(2).value_or(0);
    if (in.peek() == '\'') {
      in.skip();
    }
    const int minutes = in.number(2).value_or(0);
    const std::int64_t east = std::int64_t{hours} * 60 + minutes;
    *time -= (sign == '-' ? -east : east) * minute_ms;
  }
  return time;
}

std::optional<std::int64_t> capture_time(bytes file) {
  if (starts_with(file, "\xFF\xD8")) {
    return exif_capture_time(jpeg_exif(file));
  }
  if (starts_with(file, "\x89PNG\r\n\x1A\n")) {
    return exif_capture_time(png_exif(file));
  }
  if (starts_with(file, "RIFF") && starts_with(file, "WEBP", 8)) {
    return exif_capture_time(webp_exif(file));
  }
  // The length is given because the signature contains NUL bytes, at which a plain literal would
  // end; the TIFF signatures below need the same.
  if (starts_with(file, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12))) {
    return exif_capture_time(jxl_exif(file));
  }
  if (starts_with(file, "ftyp", 4)) {
    return exif_capture_time(heif_exif(file));
  }
  // A TIFF file has the very structure of an EXIF block, so it is passed whole.
  if (starts_with(file, std::string_view("II*\0", 4)) ||
      starts_with(file, std::string_view("MM\0*", 4))) {
    return exif_capture_time(file);
  }
  // Comes last because it searches the first kilobyte instead of matching the start: a picture
  // with "%PDF-" in its early bytes is still read as a picture.
  if (is_pdf(file)) {
    return pdf_creation_time(file);
  }
  return std::nullopt;
}

}  // namespace quirefold
