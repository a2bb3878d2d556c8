// The entries of a run with chapters: numbered sub-folders bound in their
// place, their own entries in their own order, and every folder held to the
// rules of the top one.

#include "assembly/order/chapters.h"

#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

// Makes each path of `paths` below `folder`: a folder where it ends in
// "/", else an empty file (the listing reads no entry).
void make_tree(const QString& folder, const std::vector<const char*>& paths) {
  // Paths are made in the order listed. A failed ASSERT leaves only this helper, not the test that
  // called it.
  for (const char* path : paths) {
    const QString full = folder + QLatin1Char('/') + QString::fromUtf8(path);
    if (full.endsWith(QLatin1Char('/'))) {
      ASSERT_TRUE(QDir().mkpath(full)) << path;
    } else {
      // Makes the parent folders first, so a tree can name "2/3/1.jpg" without listing "2/" or
      // "2/3/". A folder needs its own line only when it is to stay empty.
      ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path())) << path;
      write_bytes(full, QByteArray());
    }
  }
}

// `names` as the run names them: paths of the folder "pics".
QStringList in_pics(const std::vector<const char*>& names) {
  QStringList paths;
  for (const char* name : names) {
    // The run reports paths with the separators of the platform, so the expected ones are
    // converted too and the tables can be written with "/".
    paths.append(QDir::toNativeSeparators(QStringLiteral("pics/") + QString::fromUtf8(name)));
  }
  return paths;
}

// A chapter as "name:first-end".
std::vector<std::string> described(const std::vector<chapter>& chapters) {
  std::vector<std::string> lines;
  for (const chapter& c : chapters) {
    // `first` is the position of the chapter's first entry in the whole run and `end` is one past
    // its last: "2:1-4" covers the entries at positions 1, 2 and 3.
    lines.push_back(c.name.toStdString() + ":" + std::to_string(c.first) + "-" +
                    std::to_string(c.end));
  }
  return lines;
}

// One tree on disk and the listing expected from it. `entries` and `chapter_spans` must agree,
// since the spans count positions in `entries`. The last two members have defaults, so rows that
// list forwards by number leave them out.
struct order_case {
  const char* name;
  std::vector<const char*> tree;
  bool chapters;
  // Paths below "pics" in page order, with the entries of chapters in their place among those of
  // the top folder.
  std::vector<const char*> entries;
  std::vector<std::string> chapter_spans;
  entry_order order = entry_order::number;
  bool reverse = false;
};

// Chapters named as comics number theirs, which only the name order takes.
const std::vector<const char*> named_chapters{"第1话/1.jpg",  "第1话/10.jpg", "第1话/2.jpg",
                                              "第10话/1.jpg", "第2话/a.jpg",  "cover.jpg"};

class chapter_order_test : public ::testing::TestWithParam<order_case> {};

// The folder is given as the relative path "pics", as on a command line, so the entries are
// expected to start with "pics" and not with the path of the test's folder.
TEST_P(chapter_order_test, gives_the_entries_in_page_order_and_where_each_chapter_lies) {
  working_folder dir;
  make_tree(dir.make_folder(QStringLiteral("pics")), GetParam().tree);
  const order_case& c = GetParam();
  const run_entries run = list_entries(QStringLiteral("pics"), QString(),
                                       listing_options{c.order, c.reverse, c.chapters});
  EXPECT_EQ(run.entries, in_pics(GetParam().entries));
  EXPECT_EQ(described(run.chapters), GetParam().chapter_spans);
}

// A chapter takes the place its own name gives it: "2" stands between 1.jpg and 3.jpg, and its
// 2.jpg comes before 10.jpg because numbers are compared as numbers. An outer chapter's span
// includes the nested one and comes before it in the list, so "1:0-4" contains "2:1-3". Reversing
// turns round both the top folder and the inside of each chapter, and the spans then count from
// the new front. The name order too puts 第2话 before 第10话.
INSTANTIATE_TEST_SUITE_P(
    folders, chapter_order_test,
    ::testing::Values(order_case{"across_chapters_and_top_entries",
                                 {"1.jpg", "2/1.jpg", "2/10.jpg", "2/2.jpg", "3.jpg"},
                                 true,
                                 {"1.jpg", "2/1.jpg", "2/2.jpg", "2/10.jpg", "3.jpg"},
                                 {"2:1-4"}},
                      order_case{"a_chapter_by_the_number_of_its_name",
                                 {"10.jpg", "002/0.png", "002/-1.png", "1.jpg"},
                                 true,
                                 {"1.jpg", "002/-1.png", "002/0.png", "10.jpg"},
                                 {"002:1-3"}},
                      order_case{"chapters_side_by_side",
                                 {"1/1.jpg", "2/1.jpg", "2/2.jpg"},
                                 true,
                                 {"1/1.jpg", "2/1.jpg", "2/2.jpg"},
                                 {"1:0-1", "2:1-3"}},
                      order_case{"nested_chapters",
                                 {"1/1.jpg", "1/2/1.jpg", "1/2/2.jpg", "1/3.jpg", "2.jpg"},
                                 true,
                                 {"1/1.jpg", "1/2/1.jpg", "1/2/2.jpg", "1/3.jpg", "2.jpg"},
                                 {"1:0-4", "2:1-3"}},
                      order_case{"a_chapter_that_holds_only_a_chapter",
                                 {"5/7/1.jpg", "6.jpg"},
                                 true,
                                 {"5/7/1.jpg", "6.jpg"},
                                 {"5:0-1", "7:0-1"}},
                      order_case{"without_chapters_a_sub_folder_is_an_entry",
                                 {"1.jpg", "2/1.jpg", "3.jpg"},
                                 false,
                                 {"1.jpg", "2", "3.jpg"},
                                 {}},
                      order_case{"backwards_by_number",
                                 {"1.jpg", "2/1.jpg", "2/2.jpg", "3.jpg"},
                                 true,
                                 {"3.jpg", "2/2.jpg", "2/1.jpg", "1.jpg"},
                                 {"2:1-3"},
                                 entry_order::number,
                                 true},
                      order_case{"chapters_of_any_name_by_name",
                                 named_chapters,
                                 true,
                                 {"cover.jpg", "第1话/1.jpg", "第1话/2.jpg", "第1话/10.jpg",
                                  "第2话/a.jpg", "第10话/1.jpg"},
                                 {"第1话:1-4", "第2话:4-5", "第10话:5-6"},
                                 entry_order::name},
                      order_case{"backwards_by_name",
                                 named_chapters,
                                 true,
                                 {"第10话/1.jpg", "第2话/a.jpg", "第1话/10.jpg", "第1话/2.jpg",
                                  "第1话/1.jpg", "cover.jpg"},
                                 {"第10话:0-1", "第2话:1-2", "第1话:2-5"},
                                 entry_order::name,
                                 true},
                      order_case{"what_file_managers_hide_left_out_of_chapters",
                                 {"第一话/1.jpg", "第一话/.DS_Store", "__MACOSX/第一话/._1.jpg",
                                  "第二话/Thumbs.db", "第二话/1.jpg"},
                                 true,
                                 {"第一话/1.jpg", "第二话/1.jpg"},
                                 {"第一话:0-1", "第二话:1-2"},
                                 entry_order::modified}),
    [](const auto& info) { return std::string(info.param.name); });

// Turns a refusal into its message. When nothing is thrown the text "no failure" comes back, which
// matches none of the expected reports, so the test fails and prints it.
std::string failure_of(const QString& folder, const QString& output = QString()) {
  try {
    // Only the refusal matters here, so the listing itself is dropped.
    list_entries(folder, output, true);
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "no failure";
}

// A tree that must be refused, with the part of the message that proves it was refused for the
// right reason and at the right path.
struct refused_case {
  const char* name;
  std::vector<const char*> tree;
  const char* output;  // below "pics"; null: none
  const char* report;  // "%1" stands for the path of the folder "pics"
};

class refused_chapter_test : public ::testing::TestWithParam<refused_case> {};

TEST_P(refused_chapter_test, fails_naming_the_chapter_and_its_entry) {
  working_folder dir;
  make_tree(dir.make_folder(QStringLiteral("pics")), GetParam().tree);
  // A null QString means that the run has no output to compare entries with; otherwise the output
  // is named relative to the same place as the folder.
  const QString output = GetParam().output == nullptr
                             ? QString()
                             : QStringLiteral("pics/") + QString::fromUtf8(GetParam().output);
  const std::string report = failure_of(QStringLiteral("pics"), output);
  // Looks for the expected words anywhere in the message, so text around them may change. The "%1"
  // is filled in with "pics", the path as the run was given it and not an absolute one.
  EXPECT_NE(report.find(QString::fromUtf8(GetParam().report)
                            .arg(QDir::toNativeSeparators(QStringLiteral("pics")))
                            .toStdString()),
            std::string::npos)
      << report;
}

// The refusals must name the full path down to the entry, however deep it lies. The last two rows
// are a pair: "vellumjoin..pdf" in a chapter already fails because its name is no number, while
// "5.pdf" passes that rule and so has to be caught by the comparison with the output.
INSTANTIATE_TEST_SUITE_P(
    folders, refused_chapter_test,
    ::testing::Values(
        refused_case{"a_name_that_is_no_number",
                     {"1.jpg", "2/1.jpg", "2/notes.txt"},
                     nullptr,
                     "entry \"%1/2/notes.txt\": its name must be a page number"},
        refused_case{"a_name_deep_inside",
                     {"1/2/3/Thumbs.db"},
                     nullptr,
                     "entry \"%1/1/2/3/Thumbs.db\": its name must be a page number"},
        refused_case{"a_sub_folder_not_named_by_a_number",
                     {"2/notes/1.jpg"},
                     nullptr,
                     "entry \"%1/2/notes\": its name must be a page number"},
        refused_case{
            "an_empty_chapter", {"1.jpg", "2/"}, nullptr, "the folder %1/2 has no entries"},
        refused_case{"an_empty_nested_chapter",
                     {"2/1.jpg", "2/3/"},
                     nullptr,
                     "the folder %1/2/3 has no entries"},
        // The run's own output is left out of the top folder only.
        refused_case{"the_output_by_its_name_in_a_chapter",
                     {"1.jpg", "2/1.jpg", "2/vellumjoin..pdf"},
                     "2/vellumjoin..pdf",
                     "entry \"%1/2/vellumjoin..pdf\": its name must be a page number"},
        refused_case{"the_output_as_a_page_of_a_chapter",
                     {"1.jpg", "2/1.jpg", "2/5.pdf"},
                     "2/5.pdf",
                     "the entry \"%1/2/5.pdf\" is the output file itself"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the refused rows above: in the top folder the same file name is dropped
// silently, although it is no page number, so a second run over a folder holding the first run's
// output still works.
TEST(chapters, the_run_output_in_the_top_folder_is_still_left_out) {
  working_folder dir;
  make_tree(dir.make_folder(QStringLiteral("pics")), {"1.jpg", "2/1.jpg", "vellumjoin..pdf"});
  const run_entries run =
      list_entries(QStringLiteral("pics"), QStringLiteral("pics/vellumjoin..pdf"), true);
  EXPECT_EQ(run.entries, in_pics({"1.jpg", "2/1.jpg"}));
}

TEST(chapters, what_is_skipped_in_a_chapter_is_reported_with_the_rest) {
  working_folder dir;
  make_tree(dir.make_folder(QStringLiteral("pics")), {"1.jpg", "2/1.jpg"});
  // A single 'ftyp' box whose length field, 0x14, equals the 20 bytes written. The explicit size
  // is needed because the literal contains NULs, and the split keeps the "f" out of the \x escape.
  write_bytes(dir.file(QStringLiteral("pics/2/clip.mp4")), QByteArray("\0\0\0\x14"
                                                                      "ftypisom\0\0\0\0mp41",
                                                                      20));
  write_bytes(dir.file(QStringLiteral("pics/song.mp3")), QByteArray("ID3\x04\0\0\0\0\0\0", 10));
  // Ordered by name, because in the number order "clip.mp4" and "song.mp3" would be refused for
  // their names and never reach the list of skipped files.
  const run_entries run = list_entries(QStringLiteral("pics"), QString(),
                                       listing_options{entry_order::name, false, true});
  EXPECT_EQ(run.entries, in_pics({"1.jpg", "2/1.jpg"}));
  // Stops here on any other count, since the lines below index both elements.
  ASSERT_EQ(run.skipped.size(), 2U);
  // What the top folder skipped comes first and the chapter's follows, even though chapter 2 sorts
  // before song.mp3.
  EXPECT_EQ(run.skipped[0].text, QStringLiteral("Skipped %1: audio, not a picture or a document")
                                     .arg(in_pics({"song.mp3"}).first()));
  EXPECT_EQ(run.skipped[1].text, QStringLiteral("Skipped %1: a video, not a picture or a document")
                                     .arg(in_pics({"2/clip.mp4"}).first()));
}

// By name any file name is allowed, so "book.pdf" is not stopped by the page-number rule as it
// would be by number. Only the comparison with the output can refuse it, also inside a chapter.
TEST(chapters, by_name_the_output_in_a_chapter_is_refused) {
  working_folder dir;
  make_tree(dir.make_folder(QStringLiteral("pics")), {"1.jpg", "2/1.jpg", "2/book.pdf"});
  try {
    list_entries(QStringLiteral("pics"), QStringLiteral("pics/2/book.pdf"),
                 listing_options{entry_order::name, false, true});
    // Reached only if the listing succeeds; without it a missing refusal would pass unnoticed.
    FAIL() << "no failure";
  } catch (const failure& refusal) {
    EXPECT_NE(std::string(refusal.what()).find("is the output file itself"), std::string::npos)
        << refusal.what();
  }
}

TEST(chapters, a_link_back_to_a_folder_around_it_is_refused_at_the_depth_bound) {
  working_folder dir;
  make_tree(dir.make_folder(QStringLiteral("pics")), {"1.jpg"});
  // A relative link target is resolved from the folder that holds the link, so "pics/2" leads back
  // to "pics", which contains "2" again. The descent would have no end without the bound, and the
  // name "2" is a valid chapter number, so nothing refuses it earlier.
  ASSERT_TRUE(QFile::link(QStringLiteral("."), dir.file(QStringLiteral("pics/2"))));
  const std::string report = failure_of(QStringLiteral("pics"));
  EXPECT_NE(report.find("lies more than " + std::to_string(max_chapter_depth) + " chapters deep"),
            std::string::npos)
      << report;
  // It names the folder where the bound is passed.
  QString deepest = QStringLiteral("pics");
  // Runs one step past the bound on purpose, because the folder named is the first one too deep.
  // With a bound of 3 it would be pics/2/2/2/2.
  for (int depth = 0; depth <= max_chapter_depth; ++depth) {
    deepest += QStringLiteral("/2");
  }
  const QString named = QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(deepest));
  EXPECT_NE(report.find(named.toStdString()), std::string::npos) << report;
}

TEST(chapters, chapters_as_deep_as_the_bound_are_bound) {
  working_folder dir;
  QString path = QStringLiteral("pics");
  // Exactly as many levels as the bound allows, one fewer than in the test above; together the two
  // fix the limit from both sides.
  for (int depth = 0; depth < max_chapter_depth; ++depth) {
    path += QStringLiteral("/1");
  }
  ASSERT_TRUE(QDir().mkpath(dir.file(path)));
  // The only page lies in the deepest folder, so each folder above it holds nothing but the next
  // chapter.
  write_bytes(dir.file(path + QStringLiteral("/1.jpg")), QByteArray());
  const run_entries run = list_entries(QStringLiteral("pics"), QString(), true);
  // The single entry carries the whole path, one "1" for each level.
  EXPECT_EQ(run.entries, QStringList{QDir::toNativeSeparators(path + QStringLiteral("/1.jpg"))});
  // Each level counts as a chapter of its own, even though all of them span the same one entry.
  EXPECT_EQ(run.chapters.size(), size_t(max_chapter_depth));
}

}  // namespace
}  // namespace quirefold::testing
