// A folder's entries in the orders beside the page numbers (by name, by
// the time taken, by the time modified, backwards), what those leave out,
// and the report of names that are not page numbers.

#include "assembly/order/page_order.h"

#include "assembly/base/language.h"
#include "support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quirefold::testing {
namespace {

// One small picture serves for most entries, so that only their names or times can set them apart.
const QByteArray jpeg = encoded(test_pattern(4, 4), "JPEG");
// The length is given because the zeros would end the text early. It is 20, or 0x14, the same as
// the box's own size field: size, "ftyp", major brand, minor version and one compatible brand,
// four bytes each.
const QByteArray video(
    "\0\0\0\x14"
    "ftypqt  \0\0\0\0qt  ",
    20);
// An ID3 tag header, ten bytes long. The camera folder stores it as "voice.m4a", so the entry is
// told by its bytes and not by its ending.
const QByteArray audio("ID3\x04\0\0\0\0\0\x21", 10);
// Holds no zero byte, so it needs no length. The adjustment key is what sets it apart from any
// other property list.
const QByteArray edits(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "<key>adjustmentFormatIdentifier</key>");

// Writes each {name, bytes} into `folder`; a name ending in "/" is a
// folder.
void fill(const QString& folder, const std::vector<std::pair<const char*, QByteArray>>& files) {
  // The names are read as UTF-8, since some are Chinese. For a folder the bytes are ignored, which
  // lets the report cases pass the same picture for either sort of entry.
  for (const auto& [name, bytes] : files) {
    const QString path = folder + QLatin1Char('/') + QString::fromUtf8(name);
    if (path.endsWith(QLatin1Char('/'))) {
      // A failed assertion returns from `fill` alone: the test that called it is marked as failed
      // but carries on.
      ASSERT_TRUE(QDir().mkpath(path));
    } else {
      write_bytes(path, bytes);
    }
  }
}

// Builds the expected list in the order given, with the platform's own separators, as the paths in
// the listing have them.
QStringList in(const QString& folder, const std::vector<const char*>& names) {
  QStringList paths;
  for (const char* name : names) {
    paths.append(QDir::toNativeSeparators(folder + QLatin1Char('/') + QString::fromUtf8(name)));
  }
  return paths;
}

// The skipped entries as "name:kind", sorted: their report comes in
// listing order, which the platform picks.
std::vector<std::string> skipped_of(const ordered_entries& listed) {
  // The labels are indexed by the enum's value, so they must keep the order of `junk_kind`; a new
  // kind needs a label here. Each entry's text is also checked against `skipped_text`, with EXPECT
  // because a function that returns a value cannot use ASSERT.
  std::vector<std::string> out;
  for (const skipped_entry& s : listed.skipped) {
    const char* kinds[] = {"video", "audio", "sidecar"};
    out.push_back(QFileInfo(s.entry).fileName().toStdString() + ":" +
                  kinds[static_cast<int>(s.kind)]);
    EXPECT_EQ(s.text, skipped_text(s.entry, s.kind));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// SetUp runs anew for each test and writes 13 entries: five hidden by name, three that are video,
// audio or sidecar by their bytes, and five to keep. Among those five, "notes.txt" is of no known
// kind and "broken.jpg" is cut short, yet neither may be dropped.
class camera_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.make_folder(QStringLiteral("pics"));
    fill(folder_, {{"IMG_0010.JPG", jpeg},
                   {"IMG_0002.JPG", jpeg},
                   {"img_0003.jpg", jpeg},
                   {"IMG_0005.MOV", video},
                   {"voice.m4a", audio},
                   {"IMG_0002.AAE", edits},
                   {".DS_Store", "\0\0\0\x01"},
                   {"._IMG_0002.JPG", "\0\x05\x16\x07"},
                   {"Thumbs.db", "x"},
                   {"desktop.ini", "[.ShellClassInfo]"},
                   {"__MACOSX/", {}},
                   {"notes.txt", "to print"},
                   {"broken.jpg", "\xFF\xD8\xFF"}});
  }

  working_folder dir_;
  QString folder_;
};

// The three orders must leave out the same entries, so each is checked for the same three skipped
// ones and a count of five. The five hidden entries show up in neither list, as nothing is
// reported for them. The sequence is compared by name only, since the modification times depend on
// when SetUp wrote each file.
TEST_F(camera_folder, by_name_leaves_out_what_file_managers_hide_and_reports_the_rest) {
  for (const entry_order order : {entry_order::name, entry_order::taken, entry_order::modified}) {
    const ordered_entries listed = order_entries(folder_, QString(), order);
    EXPECT_EQ(skipped_of(listed),
              (std::vector<std::string>{"IMG_0002.AAE:sidecar", "IMG_0005.MOV:video",
                                        "voice.m4a:audio"}));
    EXPECT_EQ(listed.entries.size(), 5);
  }
  // Case is ignored: by byte value "IMG_0010.JPG" would come before "img_0003.jpg", and
  // "broken.jpg" after both of the capitalised names.
  EXPECT_EQ(
      order_entries(folder_, QString(), entry_order::name).entries,
      in(folder_, {"broken.jpg", "IMG_0002.JPG", "img_0003.jpg", "IMG_0010.JPG", "notes.txt"}));
}

TEST_F(camera_folder, backwards_by_name_is_the_whole_order_reversed) {
  EXPECT_EQ(
      order_entries(folder_, QString(), entry_order::name, true).entries,
      in(folder_, {"notes.txt", "IMG_0010.JPG", "img_0003.jpg", "IMG_0002.JPG", "broken.jpg"}));
}

// None of the 13 names is a page number, and this order skips neither hidden files nor videos, so
// all of them are offenders.
TEST_F(camera_folder, by_number_leaves_nothing_out_and_names_every_offender) {
  try {
    order_entries(folder_, QString(), entry_order::number);
    // FAIL records the failure and returns without throwing, so the catch below does not swallow
    // it.
    FAIL() << "no failure";
  } catch (const names_not_numbered& failure) {
    EXPECT_EQ(failure.entries().size(), 13);
    // Offenders come in name order, which here puts "._" before ".D", although by byte value the
    // capital D would come first.
    EXPECT_EQ(failure.entries().first(),
              QDir::toNativeSeparators(folder_ + QStringLiteral("/._IMG_0002.JPG")));
  }
}

// The offsets in seconds from noon give e at 11:00:00, b at 11:59:50, c and d both at 12:00:00 and
// a at 12:00:30. The tie between c and d falls to their names. Backwards, d comes before c,
// because the finished order is reversed as a whole and ties are not sorted again by name.
TEST(entry_order, by_modification_time_then_by_name) {
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("pics"));
  const QDateTime noon(QDate(2024, 3, 15), QTime(12, 0), QTimeZone::utc());
  const std::vector<std::pair<const char*, int>> files{
      {"a.jpg", 30}, {"b.jpg", -10}, {"c.jpg", 0}, {"d.jpg", 0}, {"e.jpg", -3600}};
  for (const auto& [name, seconds] : files) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    // The content is written before the time is set, because writing would change the modification
    // time again.
    write_bytes(path, jpeg);
    QFile file(path);
    // `setFileTime` works only on an open file, and changing the time needs write access on some
    // platforms.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(noon.addSecs(seconds), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(order_entries(folder, QString(), entry_order::modified).entries,
            in(folder, {"e.jpg", "b.jpg", "c.jpg", "d.jpg", "a.jpg"}));
  EXPECT_EQ(order_entries(folder, QString(), entry_order::modified, true).entries,
            in(folder, {"a.jpg", "d.jpg", "c.jpg", "b.jpg", "e.jpg"}));
}

TEST(entry_order, by_time_taken_those_without_one_last_by_name) {
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("pics"));
  const QDir fixtures(QStringLiteral(QUIREFOLD_TAKEN_FIXTURES));
  // {name in the folder, fixture}: 02:20:30.250 UTC, 09:00 local, the
  // PDF 02:20:30 UTC, none.
  const std::vector<std::pair<const char*, const char*>> files{
      {"a.jpg", "taken.jpg"},   {"b.jpg", "local.jpg"},   {"c.pdf", "taken.pdf"},
      {"d.jpg", "untimed.jpg"}, {"e.heic", "taken.heic"}, {"0.jpg", "untimed.jpg"},
      {"f.png", "taken.png"}};
  for (const auto& [name, source] : files) {
    write_bytes(folder + QLatin1Char('/') + QLatin1String(name),
                read_bytes(fixtures.filePath(QLatin1String(source))));
  }
  // The PDF's time has whole seconds, so c at 02:20:30 comes just before a at 02:20:30.250. The
  // two untimed pictures come after every timed one, even "0.jpg", which by name would be first of
  // all; between themselves they go by name.
  EXPECT_EQ(order_entries(folder, QString(), entry_order::taken).entries,
            in(folder, {"c.pdf", "a.jpg", "e.heic", "f.png", "b.jpg", "0.jpg", "d.jpg"}));
}

// "book.pdf" starts as a PDF does, so it is not left out as junk: it is missing because its path
// is the output's. `entry_that_is` gives that entry back with native separators when ordering by
// name, and an empty string when ordering by number.
TEST(entry_order, the_run_output_is_left_out_whatever_its_name) {
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("pics"));
  fill(folder, {{"b.jpg", jpeg}, {"a.jpg", jpeg}, {"book.pdf", "%PDF-1.7"}});
  const QString output = folder + QStringLiteral("/book.pdf");
  EXPECT_EQ(order_entries(folder, output, entry_order::name).entries,
            in(folder, {"a.jpg", "b.jpg"}));
  EXPECT_EQ(entry_that_is(folder, output, entry_order::name), QDir::toNativeSeparators(output));
  EXPECT_EQ(entry_that_is(folder, output, entry_order::number), QString());
}

// Turns the outcome into text, so that a run without the expected failure shows up as "no failure"
// in the comparison. Any other exception passes through and fails the test.
std::string report_of(const QString& folder) {
  try {
    page_order(folder);
  } catch (const names_not_numbered& failure) {
    return failure.what();
  }
  return "no failure";
}

// `reason` holds only the words after "but " in the report; the test puts the rest of the sentence
// around it.
struct report_case {
  const char* name;
  const char* entry;  // beside "1.jpg"; a folder where it ends in "/"
  const char* reason;
};

class numbered_report_test : public ::testing::TestWithParam<report_case> {};

TEST_P(numbered_report_test, says_what_is_wrong_with_the_name) {
  working_folder dir;
  // "1.jpg" is a valid page number, so there is one offender, and its report is a single sentence
  // without the count that heads a longer one.
  fill(dir.path(), {{"1.jpg", jpeg}, {GetParam().entry, jpeg}});
  QString entry = QString::fromUtf8(GetParam().entry);
  // The report names a folder without its closing slash, so "第6话/" is looked for as "第6话". Other
  // names lose nothing.
  entry.chop(entry.endsWith(QLatin1Char('/')) ? 1 : 0);
  EXPECT_EQ(report_of(QString()),
            QStringLiteral("entry \"%1\": its name must be a page number, but %2")
                .arg(entry, QLatin1String(GetParam().reason))
                .toStdString());
}

// Where several reasons could fit, these cases fix which one is given. Being hidden comes before
// anything about digits: "._1.jpg" and ".1.jpg" are hidden files, not numbers with characters
// before them, and "Thumbs.db" is not reported as having no number. A second number outweighs the
// characters between the two, as in "1 (2).jpg" and "42.5.jpg".
INSTANTIATE_TEST_SUITE_P(
    names, numbered_report_test,
    ::testing::Values(
        report_case{"iphone", "IMG_0023.JPG", "it has letters before its number"},
        report_case{"scanner", "scan0001.pdf", "it has letters before its number"},
        report_case{"chapter", "第6话/", "it has other characters around its number"},
        report_case{"words", "notes.txt", "it has no number"},
        report_case{"chinese_numerals", "第六话.jpg",
                    "it writes its number in Chinese numerals, not digits"},
        report_case{"mac_leftover", ".DS_Store", "it is a hidden file that macOS leaves"},
        report_case{"apple_double", "._1.jpg", "it is a hidden file that macOS leaves"},
        report_case{"mac_archive_folder", "__MACOSX/",
                    "it is a folder that macOS leaves in archives"},
        report_case{"windows_leftover", "Thumbs.db", "it is a hidden file that Windows leaves"},
        report_case{"windows_settings", "desktop.ini", "it is a hidden file that Windows leaves"},
        report_case{"hidden", ".1.jpg", "it is a hidden file"},
        report_case{"a_copy", "1 (2).jpg", "it has more than one number"},
        report_case{"a_fraction", "42.5.jpg", "it has more than one number"},
        report_case{"letters_after", "12a.jpg", "it has letters after its number"},
        report_case{"a_mark_after", "12-.jpg", "it has other characters after its number"},
        report_case{"a_mark_before", "#12.jpg", "it has other characters before its number"},
        report_case{"underscores", "1__0.jpg", "an underscore must stand between two digits"},
        report_case{"a_sign_apart", "- 5.jpg", "it has other characters before its number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(numbered_report, names_every_offender_in_name_order_then_counts_the_rest) {
  working_folder dir;
  fill(dir.path(), {{"1.jpg", jpeg}, {"b.jpg", jpeg}, {"a.jpg", jpeg}, {"IMG_2.jpg", jpeg}});
  // "1.jpg" is not counted, and "IMG_2.jpg" comes last because case is ignored. The empty folder
  // path makes the report give bare names.
  EXPECT_EQ(report_of(QString()),
            "3 entries have names that are not page numbers:\n"
            "entry \"a.jpg\": it has no number\n"
            "entry \"b.jpg\": it has no number\n"
            "entry \"IMG_2.jpg\": it has letters before its number");
  // Adds p10 to p21, twelve more offenders, which makes 15 with the three above.
  for (int n = 10; n <= 21; ++n) {
    write_bytes(dir.file(QStringLiteral("p%1.jpg").arg(n)), jpeg);
  }
  const std::string report = report_of(QString());
  EXPECT_EQ(report.substr(0, report.find('\n')),
            "15 entries have names that are not page numbers:");
  // One line break ends the heading and one follows each of the ten entries listed: a, b, IMG_2
  // and p10 to p16. The closing "and 5 more" stands for p17 to p21 and has none.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 11);
  EXPECT_TRUE(
      report.ends_with("entry \"p16.jpg\": it has letters before its number\n"
                       "and 5 more"))
      << report;
  try {
    page_order(QString());
  } catch (const names_not_numbered& failure) {
    // The exception carries all 15 names, though its text stops after ten.
    EXPECT_EQ(failure.entries().size(), 15);
    EXPECT_EQ(failure.entries().last(), QStringLiteral("p21.jpg"));
  }
}

// The language is switched just for the call that builds the report and set back before the
// comparison, so a mismatch cannot leave later tests in Chinese.
TEST(numbered_report, reads_in_chinese) {
  working_folder dir;
  fill(dir.path(), {{"1.jpg", jpeg}, {"IMG_0023.JPG", jpeg}, {".DS_Store", "x"}});
  ASSERT_TRUE(use_chinese());
  const std::string report = report_of(QString());
  use_english();
  // `fromStdString` decodes UTF-8, the encoding the exception's text must therefore be in. The
  // count is 2 because "1.jpg" is a proper page number.
  EXPECT_EQ(QString::fromStdString(report),
            QStringLiteral("有 2 个文件的名称不是页码数字：\n"
                           "“.DS_Store”：这是 macOS 留下的隐藏文件\n"
                           "“IMG_0023.JPG”：数字前面有字母"));
}

}  // namespace
}  // namespace quirefold::testing
