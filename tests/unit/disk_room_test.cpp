#include "assembly/run/disk_room.h"

#include "assembly/base/failure.h"
#include "assembly/base/language.h"
#include "assembly/readers/jpeg_markers.h"
#include "platform/disk_space.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <span>

namespace quirefold::testing {
namespace {

std::optional<jpeg_header> header_of(const QByteArray& jpeg) {
  return read_jpeg_header(std::span(reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                    static_cast<std::size_t>(jpeg.size())));
}

QByteArray photo() {
  const QByteArray jpeg = encoded(test_pattern(40, 30), "JPEG");
  EXPECT_TRUE(jpeg.startsWith("\xff\xd8") && jpeg.endsWith("\xff\xd9"));
  return jpeg;
}

// `jpeg` with its frame header's marker made SOFn: the same segments, a
// coding readers do not decode where n is 9 (arithmetic).
QByteArray with_frame(QByteArray jpeg, int n) {
  const qsizetype at = jpeg.indexOf("\xff\xc0");
  EXPECT_GT(at, 0);
  jpeg[at + 1] = static_cast<char>(0xC0 + n);
  EXPECT_EQ(header_of(jpeg)->frame, n);
  return jpeg;
}

// A Multi-Picture file, as cameras and phones write one: `first` with an
// MPF index (little-endian) after its start marker, then `second`.
struct multi_picture {
  QByteArray file;
  qint64 first_size = 0;
};

multi_picture multi_picture_of(const QByteArray& first, const QByteArray& second) {
  QByteArray tiff("II*\0\x08\0\0\0\x01\0", 10);  // the header; an IFD of one tag
  const auto put = [&](quint32 value) {
    for (int n = 0; n < 4; ++n) {
      tiff.append(static_cast<char>(value >> (8 * n)));
    }
  };
  tiff.append("\x02\xb0\x07\0", 4);                          // MP Entry, undefined
  put(32);                                                   // two pictures' entries
  put(26);                                                   // after the IFD
  put(0);                                                    // no next IFD
  const QByteArray segment_start("\xff\xe2\0\x40MPF\0", 8);  // its length: 2 + 4 + 58
  const auto first_size = static_cast<quint32>(first.size() + segment_start.size() + 58);
  // The second picture's offset counts from the TIFF header, 10 bytes in.
  for (const quint32 value : {0x030000u, first_size, 0u, 0u, 0x010001u,
                              static_cast<quint32>(second.size()), first_size - 10, 0u}) {
    put(value);
  }
  EXPECT_EQ(tiff.size(), 58);
  QByteArray file = first;
  file.insert(2, segment_start + tiff);
  EXPECT_EQ(header_of(file)->first_picture_size, first_size);
  return {file + second, first_size};
}

struct carried_case {
  const char* name;
  // The entry's bytes, and how many of them the output carries as they are.
  std::function<std::pair<QByteArray, qint64>()> entry;
  picture_reduction reduction;
};

class carried_bytes_test : public ::testing::TestWithParam<carried_case> {};

TEST_P(carried_bytes_test, counts_the_bytes_carried_as_they_are) {
  const working_folder cwd;
  const auto [bytes, carried] = GetParam().entry();
  write_bytes(cwd.file(QStringLiteral("1")), bytes);
  EXPECT_EQ(carried_bytes(cwd.file(QStringLiteral("1")), GetParam().reduction), carried);
}

std::pair<QByteArray, qint64> whole(const QByteArray& bytes) { return {bytes, bytes.size()}; }
std::pair<QByteArray, qint64> none(const QByteArray& bytes) { return {bytes, 0}; }

INSTANTIATE_TEST_SUITE_P(
    disk_room, carried_bytes_test,
    ::testing::Values(
        carried_case{"jpeg", [] { return whole(photo()); }, {}},
        carried_case{"jpeg_with_exif", [] { return whole(with_exif_orientation(photo(), 6)); }, {}},
        carried_case{"progressive_jpeg", [] { return whole(with_frame(photo(), 2)); }, {}},
        // Decoded and stored without loss, at a size not known before.
        carried_case{"arithmetic_jpeg", [] { return none(with_frame(photo(), 9)); }, {}},
        // The video of a motion photo, which the run cuts off.
        carried_case{"jpeg_and_a_video", [] { return none(photo() + QByteArray(5000, 'v')); }, {}},
        carried_case{"multi_picture_jpeg",
                     [] {
                       const multi_picture both = multi_picture_of(photo(), photo());
                       return std::pair(both.file, both.first_size);
                     },
                     {}},
        carried_case{"jpeg_cut_short", [] { return none(photo().chopped(100)); }, {}},
        carried_case{"jpeg_under_max_dpi", [] { return none(photo()); }, {150.0f, std::nullopt}},
        carried_case{"jpeg_under_jpeg_quality", [] { return none(photo()); }, {std::nullopt, 75}},
        // Its pixel data is carried, but not its chunks around it.
        carried_case{"png", [] { return none(encoded(test_pattern(40, 30), "PNG")); }, {}},
        carried_case{"jpeg_2000",
                     [] { return none(QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12) + photo()); },
                     {}},
        carried_case{"pdf",
                     [] {
                       return none(make_pdf({{5, 5}}));
                     },
                     {}},
        carried_case{
            "jpeg_start_alone", [] { return none(QByteArray("\xff\xd8\xff\xd9", 4)); }, {}},
        carried_case{"empty", [] { return none({}); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(disk_room, what_is_not_a_file_carries_nothing) {
  const working_folder cwd;
  EXPECT_EQ(carried_bytes(cwd.make_folder(QStringLiteral("1.jpg")), {}), 0);
  EXPECT_EQ(carried_bytes(cwd.file(QStringLiteral("2.jpg")), {}), 0);  // gone
}

TEST(disk_room, the_least_output_is_the_carried_bytes_and_the_room_for_objects) {
  const QByteArray jpeg = photo();
  const QByteArray png = encoded(test_pattern(40, 30), "PNG");
  struct least_case {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> entries;
    qint64 carried;  // of them all
  };
  const least_case cases[] = {
      {"no_entries", {}, 0},
      {"jpegs",
       {{QStringLiteral("1.jpg"), jpeg}, {QStringLiteral("2.jpg"), jpeg}},
       2 * jpeg.size()},
      {"jpegs_among_others",
       {{QStringLiteral("1.png"), png},
        {QStringLiteral("2.jpg"), jpeg},
        {QStringLiteral("3.pdf"), make_pdf({{5, 5}})},
        {QStringLiteral("4.jpg"), jpeg + "trailer"}},
       jpeg.size()},
  };
  for (const least_case& c : cases) {
    const working_folder cwd;
    QStringList entries;
    for (const auto& [name, bytes] : c.entries) {
      write_bytes(cwd.file(name), bytes);
      entries.append(name);
    }
    EXPECT_EQ(least_output_bytes(entries, {}),
              room_for_output + room_for_entry * entries.size() + c.carried)
        << c.name;
  }
}

constexpr qint64 kib = 1024;
constexpr qint64 mib = kib * 1024;
constexpr qint64 gib = mib * 1024;

struct size_case {
  qint64 bytes;
  const char* down;
  const char* up;
};

TEST(disk_room, sizes_read_as_a_person_reads_them) {
  const size_case cases[] = {
      {0, "0 KiB", "0 KiB"},
      {1, "0 KiB", "1 KiB"},
      {640 * kib, "640 KiB", "640 KiB"},
      {mib - 1, "1023 KiB", "1024 KiB"},
      {mib, "1.0 MiB", "1.0 MiB"},
      {64 * mib - 1, "63.9 MiB", "64.0 MiB"},
      {64 * mib + mib / 10, "64.0 MiB", "64.1 MiB"},  // just short of 64.1
      {gib + 1, "1.0 GiB", "1.1 GiB"},
      {std::numeric_limits<qint64>::max(), "8589934591.9 GiB", "8589934592.0 GiB"},
  };
  for (const size_case& c : cases) {
    EXPECT_EQ(size_in_words(c.bytes, false).toStdString(), c.down) << c.bytes;
    EXPECT_EQ(size_in_words(c.bytes, true).toStdString(), c.up) << c.bytes;
  }
}

// A JPEG of `size` bytes, all but its segments and its end marker a hole
// of the file, which takes no room on the disk.
void write_sparse_jpeg(const QString& path, qint64 size) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const QByteArray jpeg = photo();
  ASSERT_EQ(file.write(jpeg.chopped(2)), jpeg.size() - 2);
  ASSERT_TRUE(file.resize(size - 2));
  ASSERT_TRUE(file.seek(size - 2));
  ASSERT_EQ(file.write("\xff\xd9", 2), 2);
}

struct room_case {
  const char* name;
  // Where the spool file is, in the working folder; a folder that does not
  // exist is one whose room the system cannot tell.
  const char* spool;
  // The JPEG's size past the room free on the disk of the working folder,
  // which other programs change meanwhile, by far less.
  qint64 past_the_room;
  bool refused;
};

class disk_room_test : public ::testing::TestWithParam<room_case> {};

TEST_P(disk_room_test, refuses_only_a_disk_known_to_be_too_small) {
  const working_folder cwd;
  const std::optional<qint64> free = bytes_free_to_user(cwd.path());
  ASSERT_TRUE(free.has_value());
  if (*free < 2 * gib) {
    GTEST_SKIP() << "the disk of the temporary folder has less than 2 GiB free";
  }
  write_sparse_jpeg(cwd.file(QStringLiteral("1.jpg")), *free + GetParam().past_the_room);
  const QStringList entries{QStringLiteral("1.jpg")};
  const QString spool = cwd.file(QString::fromLatin1(GetParam().spool));
  if (QFileInfo(spool).absoluteDir().exists()) {
    write_bytes(spool, {});
  }
  try {
    check_disk_room(entries, spool, {});
    EXPECT_FALSE(GetParam().refused);
  } catch (const failure& refusal) {
    EXPECT_TRUE(GetParam().refused) << refusal.what();
    // The room free is the system's of the moment, which others change.
    const QRegularExpression expected(
        QStringLiteral("^not enough room on the disk of \"%1\": [0-9.]+ [KMG]iB free, at least "
                       "%2 needed$")
            .arg(QRegularExpression::escape(QDir::toNativeSeparators(cwd.path())),
                 QRegularExpression::escape(size_in_words(least_output_bytes(entries, {}), true))));
    EXPECT_TRUE(expected.match(QString::fromUtf8(refusal.what())).hasMatch()) << refusal.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    disk_room, disk_room_test,
    ::testing::Values(room_case{"more_than_the_disk_holds", ".1.pdf.spool", gib, true},
                      room_case{"room_unknown", "gone/.1.pdf.spool", gib, false},
                      room_case{"well_inside_the_disk", ".1.pdf.spool", -gib, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(disk_room, the_refusal_reads_in_chinese) {
  ASSERT_TRUE(use_chinese());
  EXPECT_EQ(size_in_words(64 * mib - 1, false), QStringLiteral("63.9 MiB"));
  const working_folder cwd;
  write_sparse_jpeg(cwd.file(QStringLiteral("1.jpg")),
                    bytes_free_to_user(cwd.path()).value_or(0) + gib);
  write_bytes(cwd.file(QStringLiteral("1.pdf")), {});
  std::string message;
  try {
    check_disk_room({QStringLiteral("1.jpg")}, cwd.file(QStringLiteral("1.pdf")), {});
  } catch (const failure& refusal) {
    message = refusal.what();
  }
  use_english();
  EXPECT_NE(message.find(QStringLiteral("“%1”所在的磁盘空间不足：剩余 ")
                             .arg(QDir::toNativeSeparators(cwd.path()))
                             .toStdString()),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("，至少需要 "), std::string::npos) << message;
}

}  // namespace
}  // namespace quirefold::testing
