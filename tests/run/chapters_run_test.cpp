// Runs that bind chapters: the pages of numbered sub-folders in their
// place, the panel naming each by its path, the chapters' outline items
// with --bookmarks, and the same output when it is written out in parts.

#include "assembly/run/pdf_assembly.h"

#include "conformance_fixtures.h"
#include "support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quirefold::testing {
namespace {

// Every entry is written out as soon as it is added.
constexpr size_t tiny_budget = 1;

// JPEG pages as write_pages makes them, at paths below `folder` that may
// lead through chapters: {path, height}.
void write_tree(const QString& folder, const std::vector<std::pair<QString, int>>& pages) {
  // The ASSERT below leaves only this helper when a folder can't be made: the failure is recorded,
  // but the calling test goes on with an incomplete tree.
  for (const auto& [path, height] : pages) {
    // For "2/3/1.jpg" the parent path is `folder`/2/3 and the file name 1.jpg. mkpath makes every
    // missing level and also succeeds on a folder that exists, so several pages may share a
    // chapter.
    const QFileInfo file(folder + QLatin1Char('/') + path);
    ASSERT_TRUE(QDir().mkpath(file.path())) << path.toStdString();
    write_pages(file.path(), {{file.fileName(), height}});
  }
}

// A one-page PDF 100 × `height` pt whose outline is one item, "Preface".
QByteArray pdf_with_outline(int height) {
  // The references count the strings as objects 1 to 5 in this order: catalog, page tree, page,
  // outline root, item. A string put in between would need them renumbered.
  return pdf_of_objects(
      {"<</Type/Catalog/Pages 2 0 R/Outlines 4 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 " + QByteArray::number(height) + "]>>",
       "<</Type/Outlines/First 5 0 R/Last 5 0 R/Count 1>>",
       "<</Title(Preface)/Parent 4 0 R/Dest[3 0 R/Fit]>>"});
}

// The run with chapters; returns the entries it named, one a line.
QStringList bind_chapters(const QString& folder, const QString& output,
                          bookmarks marks = bookmarks::of_documents,
                          size_t memory_budget = default_memory_budget) {
  // Entries are kept in the order the run reports them, so a test can compare the order as well as
  // the names.
  struct named : run_progress {
    void adding(const QString& entry) override { entries.append(entry); }
    QStringList entries;
  } progress;
  run_options options;
  options.chapters = true;
  options.marks = marks;
  // A failed run throws through here and its list is lost; tests that expect a failure wrap the
  // call in failure_of.
  bind_folder(folder, output, progress, options, memory_budget);
  return progress.entries;
}

// The text of the exception that `run` throws. A run that succeeds gives "no failure", which holds
// none of the expected reports, so the test fails and prints that text.
std::string failure_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "no failure";
}

// Paths as the run shows them: where the separator is a backslash, "pics/2/1.jpg" becomes
// "pics\2\1.jpg"; elsewhere they stay as they are.
QStringList native(const QStringList& paths) {
  QStringList shown;
  for (const QString& path : paths) {
    shown.append(QDir::toNativeSeparators(path));
  }
  return shown;
}

// The parameter is the run's memory budget. Names, page order and qpdf's check must come out the
// same for each budget.
class chapter_budget_test : public ::testing::TestWithParam<size_t> {};

TEST_P(chapter_budget_test, binds_chapters_in_their_place_and_names_each_entry_by_its_path) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  // Each height is used once, so the heights read back from the output tell which page landed
  // where. 2/10.jpg is listed before 2/2.jpg, as text would sort them, while the run must go by
  // number: 2, then chapter 3, then 10.
  write_tree(pics, {{QStringLiteral("1.jpg"), 50},
                    {QStringLiteral("2/1.jpg"), 61},
                    {QStringLiteral("2/10.jpg"), 70},
                    {QStringLiteral("2/2.jpg"), 62},
                    {QStringLiteral("2/3/1.jpg"), 63},
                    {QStringLiteral("3.jpg"), 80},
                    {QStringLiteral("4/1.jpg"), 90}});
  const QString output = dir.file(QStringLiteral("book.pdf"));
  // The folder is given as a relative path, so the names expected below start with "pics/" and not
  // with the temporary folder's full path.
  const QStringList named =
      bind_chapters(QStringLiteral("pics"), output, bookmarks::of_documents, GetParam());
  EXPECT_EQ(named, native({"pics/1.jpg", "pics/2/1.jpg", "pics/2/2.jpg", "pics/2/3/1.jpg",
                           "pics/2/10.jpg", "pics/3.jpg", "pics/4/1.jpg"}));
  EXPECT_EQ(page_heights(output), (std::vector<double>{50, 61, 62, 63, 70, 80, 90}));
  run_program(QStringLiteral("qpdf"), {"--check", output});
  if (GetParam() == tiny_budget) {
    // Written out after every entry, whichever chapter it is in, with one
    // cross-reference at the end.
    EXPECT_EQ(read_bytes(output).count("startxref"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(budgets, chapter_budget_test,
                         ::testing::Values(default_memory_budget, tiny_budget),
                         [](const auto& info) {
                           return std::string(info.param == tiny_budget ? "spooled_after_each_entry"
                                                                        : "in_memory");
                         });

// This call passes no options, so chapters stay off and the sub-folder counts as a wrong entry,
// even though the picture in it is sound.
TEST(chapter_run, without_chapters_a_sub_folder_still_fails_the_run_as_a_folder) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_tree(pics, {{QStringLiteral("1.jpg"), 50}, {QStringLiteral("2/1.jpg"), 60}});
  const std::string report = failure_of([&] {
    bind_folder(QStringLiteral("pics"), dir.file(QStringLiteral("book.pdf")),
                [](const QString&) {});
  });
  EXPECT_NE(
      report.find("entry \"" + QDir::toNativeSeparators(QStringLiteral("pics/2")).toStdString() +
                  "\": it is a folder, not an image or document"),
      std::string::npos)
      << report;
}

// One bad entry put into chapter 2. An `entry` ending in a slash, such as "3/", is made as an
// empty folder and its `content` goes unused.
struct failed_case {
  const char* name;
  const char* entry;  // below "pics/2"
  QByteArray content;
  const char* report;  // "%1" stands for the entry's path
};

class failed_chapter_test : public ::testing::TestWithParam<failed_case> {};

TEST_P(failed_chapter_test, leaves_the_earlier_output_and_names_the_entry_by_its_chapter) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  // Both pages are sound, so the entry added next is the one thing that can fail the run.
  write_tree(pics, {{QStringLiteral("1.jpg"), 50}, {QStringLiteral("2/1.jpg"), 60}});
  const QString entry = QStringLiteral("pics/2/") + QString::fromUtf8(GetParam().entry);
  if (entry.endsWith(QLatin1Char('/'))) {
    ASSERT_TRUE(QDir().mkpath(entry));
  } else {
    write_bytes(entry, GetParam().content);
  }
  const QString output = dir.file(QStringLiteral("book.pdf"));
  // The output exists before the run, and the bytes compared at the end show that a failed run
  // leaves it untouched.
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(output, earlier);
  const std::string report =
      failure_of([&] { bind_chapters(QStringLiteral("pics"), output, bookmarks::of_every_entry); });
  // The report names a folder without the trailing slash: "pics/2/3/" is looked for as "pics/2/3".
  const QString named =
      QDir::toNativeSeparators(entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry);
  EXPECT_NE(report.find(QString::fromUtf8(GetParam().report).arg(named).toStdString()),
            std::string::npos)
      << report;
  EXPECT_EQ(read_bytes(output), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    entries, failed_chapter_test,
    ::testing::Values(
        failed_case{"a_name_that_is_no_number", "notes.txt", "words",
                    "entry \"%1\": its name must be a page number"},
        failed_case{"a_damaged_picture", "2.jpg", "not an image at all",
                    "entry \"%1\": the file is damaged or incomplete"},
        failed_case{"an_empty_file", "2.jpg", "", "entry \"%1\": the file is empty (0 bytes)"},
        failed_case{"an_empty_nested_chapter", "3/", "", "the folder %1 has no entries"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the nested case above, the empty chapter lies directly in the top folder and no earlier
// output exists, so the failed run must not leave a file behind.
TEST(chapter_run, an_empty_chapter_is_refused_as_an_empty_folder_is) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_tree(pics, {{QStringLiteral("1.jpg"), 50}});
  dir.make_folder(QStringLiteral("pics/2"));
  const std::string report =
      failure_of([&] { bind_chapters(QStringLiteral("pics"), dir.file(QStringLiteral("b.pdf"))); });
  EXPECT_NE(
      report.find("the folder " + QDir::toNativeSeparators(QStringLiteral("pics/2")).toStdString() +
                  " has no entries"),
      std::string::npos)
      << report;
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("b.pdf"))));
}

// An expected line has a dot for each level below the top, the title, then "->" and the page index
// from 0: "..1.jpg->3" is a third-level item that opens the fourth page.
struct outline_case {
  const char* name;
  bookmarks marks;
  size_t memory_budget;
  std::vector<std::string> outline;
};

class chapter_outline_test : public ::testing::TestWithParam<outline_case> {};

// 1.jpg, chapter 2 (1.jpg, 2.pdf with an outline of its own, chapter 3
// holding 1.jpg), 3.jpg: pages 0 to 4.
TEST_P(chapter_outline_test, keeps_each_entry_item_in_its_chapter) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_tree(pics, {{QStringLiteral("1.jpg"), 50},
                    {QStringLiteral("2/1.jpg"), 60},
                    {QStringLiteral("2/3/1.jpg"), 70},
                    {QStringLiteral("3.jpg"), 80}});
  // Its height of 65 falls between 2/1.jpg and 2/3/1.jpg, so the heights rise in page order.
  write_bytes(pics + QStringLiteral("/2/2.pdf"), pdf_with_outline(65));
  const QString output = dir.file(QStringLiteral("book.pdf"));
  bind_chapters(pics, output, GetParam().marks, GetParam().memory_budget);
  EXPECT_EQ(page_heights(output), (std::vector<double>{50, 60, 65, 70, 80}));
  run_program(QStringLiteral("qpdf"), {"--check", output});
  const pdf_owner pdf = open_pdf_file(output);
  EXPECT_EQ(outline_lines(pdf.get()), GetParam().outline);
}

// A document's own outline hangs below an item with its file name, so Preface is one level down
// here and two levels down inside chapter 2's item below.
const std::vector<std::string> documents_only{"2.pdf->2", ".Preface->2"};
// A chapter's item opens the chapter's first page, so "2->1" and ".1.jpg->1" share a page, as do
// ".3->3" and "..1.jpg->3".
const std::vector<std::string> every_entry{"1.jpg->0",     "2->1",  ".1.jpg->1",  ".2.pdf->2",
                                           "..Preface->2", ".3->3", "..1.jpg->3", "3.jpg->4"};

INSTANTIATE_TEST_SUITE_P(
    marks, chapter_outline_test,
    ::testing::Values(
        // Without bookmarks a chapter brings no item; a document's own
        // outline comes as it comes from the top folder.
        outline_case{"documents_in_memory", bookmarks::of_documents, default_memory_budget,
                     documents_only},
        outline_case{"documents_spooled", bookmarks::of_documents, tiny_budget, documents_only},
        outline_case{"every_entry_in_memory", bookmarks::of_every_entry, default_memory_budget,
                     every_entry},
        // Each chapter's item is written after its pages went to the file.
        outline_case{"every_entry_spooled", bookmarks::of_every_entry, tiny_budget, every_entry}),
    [](const auto& info) { return std::string(info.param.name); });

// Chapters 1 and 1/2 both end with the last page. No later entry follows to close them, so their
// items must still be written at the end of the run.
TEST(chapter_run, a_chapter_that_ends_the_folder_gets_its_item_and_the_outline_counts_it) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_tree(pics, {{QStringLiteral("1/1.jpg"), 50}, {QStringLiteral("1/2/1.jpg"), 60}});
  const QString output = dir.file(QStringLiteral("book.pdf"));
  bind_chapters(pics, output, bookmarks::of_every_entry, tiny_budget);
  const pdf_owner pdf = open_pdf_file(output);
  EXPECT_EQ(outline_lines(pdf.get()),
            (std::vector<std::string>{"1->0", ".1.jpg->0", ".2->1", "..1.jpg->1"}));
  // Every item shows: the root counts all four.
  const int count = mupdf_call([&](fz_context* ctx) {
    // In a PDF the root's Count covers the items visible when the outline opens, leaving out those
    // under a closed item. Four is thus reached only with both chapters open. A missing Count
    // reads as 0 and fails the check.
    return pdf_to_int(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf.get()), "Root/Outlines/Count"));
  });
  EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace quirefold::testing
