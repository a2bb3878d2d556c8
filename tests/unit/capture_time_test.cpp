// When pictures and documents say they were taken or made: EXIF in every
// container the tool reads, a PDF's CreationDate, and damaged or hostile
// bytes that must give nothing rather than fail.

#include "assembly/readers/capture_time.h"

#include "support.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quirefold::testing {
namespace {

// Builds EXIF blocks, HEIF files and a JPEG byte by byte, hands them to the readers as spans and
// compares the answer with a UTC time in milliseconds. `put` writes each number, `exif_block_of`
// uses it for a TIFF block, and `heif_with_exif` and the JPEG test wrap that block in a container.
// A span from `of` owns nothing, so its bytes must outlive the call; a temporary passed within one
// expression does. Expected times go through `utc_or_none`, where nullptr means that no time may
// be found.
std::span<const unsigned char> of(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()),
          static_cast<size_t>(bytes.size())};
}

// "2024-03-15T02:20:30.250", read as UTC, as milliseconds since 1970;
// nullptr: none.
std::optional<std::int64_t> utc_or_none(const char* iso) {
  // Lets a table row say "no time" with nullptr, which compares equal to an empty optional from
  // the reader.
  if (iso == nullptr) {
    return std::nullopt;
  }
  // The added 'Z' makes Qt read the text as UTC, so the expected number does not depend on the
  // time zone of the machine running the tests.
  return QDateTime::fromString(QString::fromLatin1(iso) + QLatin1Char('Z'), Qt::ISODateWithMs)
      .toMSecsSinceEpoch();
}

// Appends the low `bytes` bytes of `value` in the chosen order; higher bits are dropped. For
// example 0x8769 in two bytes gives 87 69 big-endian and 69 87 little-endian. The 64-bit parameter
// leaves room for the 8-byte offsets of a HEIF location.
void put(QByteArray& out, std::uint64_t value, int bytes, bool little) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (little ? i : bytes - 1 - i);
    out.append(static_cast<char>((value >> shift) & 0xFF));
  }
}

// A TIFF-structured EXIF block: IFD0 holds only the pointer to the Exif
// directory, which holds `fields` (tag and ASCII text, its NUL added).
QByteArray exif_block_of(const std::vector<std::pair<std::uint16_t, QByteArray>>& fields,
                         bool little = false) {
  // The byte order mark, the number 42 and the offset of IFD0 form the 8-byte TIFF header. Offsets
  // inside the block count from this first byte, whatever container is put around it later.
  QByteArray block(little ? "II" : "MM");
  put(block, 42, 2, little);
  put(block, 8, 4, little);
  // Header 8, entry count 2, one entry of 12 and the 4-byte link to a next directory: the Exif
  // directory starts at 26, right after IFD0.
  const std::uint32_t exif_directory = 8 + 2 + 12 + 4;
  put(block, 1, 2, little);
  put(block, 0x8769, 2, little);
  put(block, 4, 2, little);  // LONG
  put(block, 1, 4, little);
  put(block, exif_directory, 4, little);
  put(block, 0, 4, little);
  // Where the first value too long for its entry will lie: past the directory's count, entries and
  // closing link. With three fields that is 26 + 2 + 36 + 4 = 68.
  std::uint32_t data = exif_directory + 2 + 12 * static_cast<std::uint32_t>(fields.size()) + 4;
  QByteArray values;
  put(block, static_cast<std::uint32_t>(fields.size()), 2, little);
  // Entries keep the order of `fields` and are not sorted by tag. A case that gives the fraction
  // before the offset therefore has descending tags, and the reader has to find both.
  for (const auto& [tag, text] : fields) {
    const QByteArray value = text + '\0';
    put(block, tag, 2, little);
    put(block, 2, 2, little);  // ASCII
    put(block, static_cast<std::uint32_t>(value.size()), 4, little);
    // TIFF stores a value of up to four bytes in the entry itself, in place of an offset. "25"
    // with its NUL takes three bytes and is padded at the end; a date takes 20 and goes to
    // `values`.
    if (value.size() <= 4) {
      block.append(value.leftJustified(4, '\0'));
    } else {
      put(block, data, 4, little);
      values += value;
      // Must grow by exactly what was added to `values`, or the offsets of later fields would
      // point into the wrong text.
      data += static_cast<std::uint32_t>(value.size());
    }
  }
  put(block, 0, 4, little);
  // The long values have to follow the closing link directly, because `data` was counted from
  // there.
  return block + values;
}

constexpr std::uint16_t taken = 0x9003;
constexpr std::uint16_t fraction = 0x9291;
constexpr std::uint16_t offset = 0x9011;

struct exif_case {
  const char* name;
  std::vector<std::pair<std::uint16_t, QByteArray>> fields;
  const char* expected;  // as UTC; nullptr: none
};

class exif_time_test : public ::testing::TestWithParam<exif_case> {};

// Each row is read in both byte orders, so a number read in a fixed order fails one half; the
// message tells which.
TEST_P(exif_time_test, reads_the_time_with_its_fraction_and_offset) {
  for (const bool little : {false, true}) {
    EXPECT_EQ(exif_capture_time(of(exif_block_of(GetParam().fields, little))),
              utc_or_none(GetParam().expected))
        << (little ? "little-endian" : "big-endian");
  }
}

// A time without an offset is expected as if it were UTC, and an offset is subtracted: 10:20:30 at
// +08:00 is 02:20:30, while 23:50 at -05:30 becomes 05:20 on the next day. The fraction is read as
// decimal digits cut to milliseconds, so "5" gives 500 and "123456" gives 123. The time before
// 1970 is -1000 ms, a real result, so a negative number cannot stand for "none".
INSTANTIATE_TEST_SUITE_P(
    fields, exif_time_test,
    ::testing::Values(
        exif_case{"local_time_alone", {{taken, "2024:03:15 10:20:30"}}, "2024-03-15T10:20:30"},
        exif_case{"with_a_fraction",
                  {{taken, "2024:03:15 10:20:30"}, {fraction, "25"}},
                  "2024-03-15T10:20:30.250"},
        exif_case{"with_a_long_fraction",
                  {{taken, "2024:03:15 10:20:30"}, {fraction, "123456"}},
                  "2024-03-15T10:20:30.123"},
        exif_case{"with_an_offset_east",
                  {{taken, "2024:03:15 10:20:30"}, {fraction, "5"}, {offset, "+08:00"}},
                  "2024-03-15T02:20:30.500"},
        exif_case{"with_an_offset_west",
                  {{taken, "2024:03:15 23:50:00"}, {offset, "-05:30"}},
                  "2024-03-16T05:20:00"},
        exif_case{"an_unknown_offset_in_blanks",
                  {{taken, "2024:03:15 10:20:30"}, {offset, "   :  "}},
                  "2024-03-15T10:20:30"},
        exif_case{"dashes_and_a_t", {{taken, "2024-03-15T10:20:30"}}, "2024-03-15T10:20:30"},
        exif_case{"before_1970", {{taken, "1969:12:31 23:59:59"}}, "1969-12-31T23:59:59"},
        exif_case{"a_clock_never_set", {{taken, "0000:00:00 00:00:00"}}, nullptr},
        exif_case{"blanks", {{taken, "    :  :     :  :  "}}, nullptr},
        exif_case{"a_thirteenth_month", {{taken, "2024:13:15 10:20:30"}}, nullptr},
        exif_case{"cut_short", {{taken, "2024:03:15 10:20"}}, nullptr},
        exif_case{"only_a_fraction", {{fraction, "25"}}, nullptr},
        exif_case{"no_fields", {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(exif_time, every_cut_of_a_block_and_every_changed_byte_is_read_without_harm) {
  const QByteArray whole =
      exif_block_of({{taken, "2024:03:15 10:20:30"}, {fraction, "25"}, {offset, "+08:00"}});
  // Results are discarded, since a shortened block may or may not still hold a time; what counts
  // is that each call returns.
  for (qsizetype size = 0; size < whole.size(); ++size) {
    static_cast<void>(exif_capture_time(of(whole.left(size))));
  }
  for (qsizetype at = 0; at < whole.size(); ++at) {
    QByteArray changed = whole;
    // Raises one byte at a time to its highest value, which makes counts, types and offsets absurd
    // in turn. The first byte of IFD0's count, for instance, turns 1 entry into 0xFF01, or 65281.
    changed[at] = static_cast<char>(0xFF);
    static_cast<void>(exif_capture_time(of(changed)));
  }
  // Shows that the block cut and changed above was a readable one, so that the loops did not
  // merely exercise an early refusal.
  EXPECT_EQ(exif_capture_time(of(whole)), utc_or_none("2024-03-15T02:20:30.250"));
}

struct pdf_date_case {
  const char* date;
  const char* expected;  // as UTC; nullptr: none
};

class pdf_date_test : public ::testing::TestWithParam<pdf_date_case> {};

TEST_P(pdf_date_test, reads_a_pdf_date_with_its_offset) {
  EXPECT_EQ(pdf_date_time(GetParam().date), utc_or_none(GetParam().expected)) << GetParam().date;
}

// Missing parts take their lowest value, so "D:2024" is midnight on 1 January. The "D:" and the
// last apostrophe may be absent, but a two-digit year or a thirteenth month gives no time.
INSTANTIATE_TEST_SUITE_P(
    dates, pdf_date_test,
    ::testing::Values(pdf_date_case{"D:20240315102030+08'00'", "2024-03-15T02:20:30"},
                      pdf_date_case{"D:20240315102030-05'30'", "2024-03-15T15:50:30"},
                      pdf_date_case{"D:20240315102030+08'00", "2024-03-15T02:20:30"},
                      pdf_date_case{"D:20240315102030Z", "2024-03-15T10:20:30"},
                      pdf_date_case{"D:20240315102030", "2024-03-15T10:20:30"},
                      pdf_date_case{"D:202403151020", "2024-03-15T10:20:00"},
                      pdf_date_case{"D:2024", "2024-01-01T00:00:00"},
                      pdf_date_case{"20240315102030", "2024-03-15T10:20:30"},
                      pdf_date_case{"D:20241315", nullptr}, pdf_date_case{"D:24", nullptr},
                      pdf_date_case{"", nullptr}, pdf_date_case{"D:yesterday", nullptr}));

// Files exiftool gave a time (see fixtures/taken/README.md).
struct fixture_case {
  const char* file;
  const char* expected;  // as UTC; nullptr: none
};

class taken_fixture_test : public ::testing::TestWithParam<fixture_case> {};

TEST_P(taken_fixture_test, reads_the_time_each_container_records) {
  const QByteArray file = read_bytes(
      QDir(QStringLiteral(QUIREFOLD_TAKEN_FIXTURES)).filePath(QLatin1String(GetParam().file)));
  // Without this, an empty read would pass for untimed.jpg, because empty bytes also give no time.
  ASSERT_FALSE(file.isEmpty());
  EXPECT_EQ(capture_time(of(file)), utc_or_none(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(files, taken_fixture_test,
                         ::testing::Values(fixture_case{"taken.jpg", "2024-03-15T02:20:30.250"},
                                           fixture_case{"taken.png", "2024-03-15T02:20:30.250"},
                                           fixture_case{"taken.webp", "2024-03-15T02:20:30.250"},
                                           fixture_case{"taken.heic", "2024-03-15T02:20:30.250"},
                                           fixture_case{"taken.jxl", "2024-03-15T02:20:30.250"},
                                           fixture_case{"taken.pdf", "2024-03-15T02:20:30"},
                                           fixture_case{"local.jpg", "2024-03-15T09:00:00"},
                                           fixture_case{"untimed.jpg", nullptr}));

// The length of a box is big-endian and includes its own 8-byte header: a body of 24 bytes gets
// the length 32.
QByteArray box(const char* type, const QByteArray& body) {
  QByteArray out;
  put(out, static_cast<std::uint32_t>(8 + body.size()), 4, false);
  return out + QByteArray(type, 4) + body;
}

// A HEIF file whose EXIF item lies in its 'mdat', found through an 'iloc'
// of `version` with offsets of `offset_size` bytes; the item stored in
// the file itself (construction method 0) unless `construction` says.
QByteArray heif_with_exif(int version, int offset_size, int construction = 0) {
  // An EXIF item in HEIF starts with a 4-byte count of bytes to skip before the TIFF header; zero
  // means that the block follows at once.
  const QByteArray exif = QByteArray(4, '\0') + exif_block_of({{taken, "2024:03:15 10:20:30"}});
  // Version 2 of 'iloc' widens both the item count and the item id to four bytes, hence the same
  // size for both below.
  const int id_size = version < 2 ? 2 : 4;
  QByteArray infe("\x02\0\0\0", 4);  // version 2
  put(infe, 7, 2, false);            // item id
  put(infe, 0, 2, false);
  infe += "Exif";
  infe.append('\0');
  QByteArray iinf("\0\0\0\0", 4);
  put(iinf, 1, 2, false);
  iinf += box("infe", infe);
  QByteArray iloc;
  iloc.append(static_cast<char>(version));
  iloc.append(QByteArray(3, '\0'));
  // Two sizes share one byte: offsets of 4 give 0x44, offsets of 8 give 0x84.
  iloc.append(static_cast<char>(offset_size << 4 | 4));  // offsets, lengths of 4 bytes
  iloc.append('\0');                                     // no base offset, no index
  put(iloc, 1, id_size, false);
  put(iloc, 7, id_size, false);
  // Version 0 has no construction field, so writing it there would shift everything after it.
  if (version == 1 || version == 2) {
    put(iloc, static_cast<std::uint32_t>(construction), 2, false);
  }
  put(iloc, 0, 2, false);  // data reference
  put(iloc, 1, 2, false);  // one extent
  // Remembers where the offset stands within the body of 'iloc'. It is written as zero first,
  // because its value depends on the size of the boxes still being built.
  const qsizetype offset_at = iloc.size();
  put(iloc, 0, offset_size, false);
  put(iloc, static_cast<std::uint32_t>(exif.size()), 4, false);
  const QByteArray ftyp = box("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16));
  QByteArray meta = box("meta", QByteArray(4, '\0') + box("hdlr", QByteArray(24, '\0')) +
                                    box("iinf", iinf) + box("iloc", iloc));
  // The last 8 are the header of 'mdat'. For version 0 with 4-byte offsets this is 24 + 109 + 8 =
  // 141.
  const qsizetype data_at = ftyp.size() + meta.size() + 8;
  // Patch the offset in place, now that where the data lies is known.
  QByteArray patched;
  put(patched, static_cast<std::uint32_t>(data_at), offset_size, false);
  // Finds the type of the 'iloc' box; its body starts four bytes later. The patch has the same
  // length as the zeros it replaces, so the box lengths and `data_at` stay right.
  const qsizetype iloc_in_meta = meta.indexOf("iloc") + 4;
  meta.replace(iloc_in_meta + offset_at, offset_size, patched);
  return ftyp + meta + box("mdat", exif);
}

struct heif_case {
  const char* name;
  int version;
  int offset_size;
  int construction;
  const char* expected;
};

class heif_time_test : public ::testing::TestWithParam<heif_case> {};

TEST_P(heif_time_test, finds_the_exif_item_through_its_location) {
  const heif_case& c = GetParam();
  const QByteArray file = heif_with_exif(c.version, c.offset_size, c.construction);
  EXPECT_EQ(capture_time(of(file)), utc_or_none(c.expected));
  // Also reads the file cut at each length, where boxes claim more bytes than there are.
  for (qsizetype size = 0; size < file.size(); ++size) {
    static_cast<void>(capture_time(of(file.left(size))));
  }
}

// The last row differs from version_1 only in its construction method. Method 1 counts offsets
// from data inside the meta box, so a reader that took the offset as a file position would find a
// time where none is expected.
INSTANTIATE_TEST_SUITE_P(locations, heif_time_test,
                         ::testing::Values(heif_case{"version_0", 0, 4, 0, "2024-03-15T10:20:30"},
                                           heif_case{"version_1", 1, 4, 0, "2024-03-15T10:20:30"},
                                           heif_case{"version_2_long_offsets", 2, 8, 0,
                                                     "2024-03-15T10:20:30"},
                                           heif_case{"inside_the_meta_box", 1, 4, 1, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(capture_time, a_jpeg_made_here_with_an_exif_segment_spliced_in) {
  const QByteArray block =
      QByteArray("Exif\0\0", 6) + exif_block_of({{taken, "2023:12:31 23:59:59"}});
  QByteArray segment("\xFF\xE1", 2);
  // A JPEG segment's length counts its own two bytes but not the marker: 6 + 64 + 2 = 72 here.
  put(segment, static_cast<std::uint32_t>(block.size() + 2), 2, false);
  QByteArray jpeg = encoded(test_pattern(8, 8), "JPEG");
  // Position 2 is just after the start-of-image marker, ahead of whatever the encoder wrote.
  jpeg.insert(2, segment + block);
  EXPECT_EQ(capture_time(of(jpeg)), utc_or_none("2023-12-31T23:59:59"));
}

TEST(capture_time, anything_else_records_no_time) {
  // Mostly bare signatures with nothing behind them, so a container is recognised and then found
  // to end. The 'ftyp' literal is split because the "f" would otherwise be read as another digit
  // of the \x escape.
  for (const QByteArray& bytes :
       {QByteArray(), QByteArray("\xFF\xD8", 2), QByteArray("\x89PNG\r\n\x1A\n", 8),
        QByteArray("RIFF\0\0\0\0WEBP", 12), QByteArray("%PDF-1.7\n"),
        QByteArray("\0\0\0\x0C"
                   "ftypheic",
                   12),
        QByteArray("hello")}) {
    EXPECT_EQ(capture_time(of(bytes)), std::nullopt) << bytes.toHex().toStdString();
  }
}

}  // namespace
}  // namespace quirefold::testing
