/*
 * Binds folders of pictures with pic2pdf and create_pdf, then checks the pages of the PDF, the
 * text in the panel and the names left in the working directory. Each test starts with a
 * working_folder, because the output has a fixed name and goes into the current directory; it then
 * fills a folder, runs and compares. Pages are told apart by their heights. A failed run arrives
 * as an exception, which failure_of turns into text, and two parameterized suites hold the broken
 * and the empty folders. The last tests drive runs through the event loop, where a second run or a
 * close can come in the middle of one.
 */
#include "assembly/run/pdf_assembly.h"
#include "ui/generate_command.h"

#include "linux_scratch.h"
#include "support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace quirefold::testing {
namespace {

const QString output = QString::fromLatin1(output_file_name);

// The panel and the failure reports show paths with the platform's separators, so expected text is
// converted in the same way before it is compared.
QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Gives the exception's text. A command that succeeds gives "no failure", which holds none of the
// words the tests look for, so an unexpected success shows up as a failed comparison. Only
// exceptions derived from std::exception are caught.
std::string failure_of(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "no failure";
}

using generate_run_test = window_test;

TEST_F(generate_run_test, binds_the_entries_in_number_order_into_the_working_directory) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  // Written out of order, with names that sort differently as text: 1, 10, 2 would give the
  // heights 50, 70, 60, while number order gives 50, 60, 70.
  write_pages(pics, {{QStringLiteral("10.jpg"), 70},
                     {QStringLiteral("2.jpg"), 60},
                     {QStringLiteral("1.jpg"), 50}});
  QElapsedTimer clock;
  clock.start();
  pic2pdf(pics);
  // Three entries make four pauses, so the bound asks for 100 ms each on average. It is a lower
  // bound only, which a slow machine cannot break.
  EXPECT_GE(clock.elapsed(), 400);  // a pause before the entries and one for each

  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{50, 60, 70}));
  EXPECT_EQ(text1->toPlainText(), start_line + native(pics + QStringLiteral("/1.jpg\n")) +
                                      native(pics + QStringLiteral("/2.jpg\n")) +
                                      native(pics + QStringLiteral("/10.jpg\n")) + closing_text);
  EXPECT_FALSE(QFile::exists(pics + QLatin1Char('/') + output));
  // The whole listing is compared, so a temporary file left behind would fail here too.
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
}

TEST_F(generate_run_test, replaces_an_earlier_output) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 30}});
  // Two pages of height 10 against one of 30: neither keeping the earlier file nor adding to it
  // could pass.
  write_bytes(cwd.file(output), make_pdf({{10, 10}, {10, 10}}));
  pic2pdf(pics);
  EXPECT_EQ(page_heights(cwd.file(output)), std::vector<double>{30});
}

TEST_F(generate_run_test, a_multi_page_document_goes_in_at_its_place) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("3.jpg"), 40}});
  // The document's own pages, 20 and 30 high, must land together and in their order between the 10
  // of entry 1 and the 40 of entry 3.
  write_bytes(pics + QStringLiteral("/2.pdf"), make_pdf({{100, 20}, {100, 30}}));
  save_image(test_pattern(100, 50), pics + QStringLiteral("/4.png"), "PNG");
  pic2pdf(pics);
  const auto heights = page_heights(cwd.file(output));
  // One page each from the two JPEGs and the PNG and two from the PDF. This has to be a fatal
  // check: begin() + 4 below would run past the end of a shorter vector. The PNG's page is counted
  // but its height is not compared.
  ASSERT_EQ(heights.size(), 5u);
  EXPECT_EQ(std::vector<double>(heights.begin(), heights.begin() + 4),
            (std::vector<double>{10, 20, 30, 40}));
}

// A folder that must stop the run. The culprit and the last logged line are separate because
// failures come at two stages: cover.jpg is refused for its name before any entry is logged, while
// in the other cases the bad entry is logged first and fails when it is its turn.
struct failing_run {
  const char* name;
  // Called once 1.jpg and 2.jpg are in place, so a case may build its bad entry from them.
  std::function<void(const QString& pics)> prepare;
  const char* culprit;      // named in the report
  const char* last_logged;  // the panel's last line, relative to the folder; "" for the start line
};

class failing_run_test : public window_test, public ::testing::WithParamInterface<failing_run> {};

TEST_P(failing_run_test, leaves_the_earlier_output_as_it_was_and_names_the_culprit) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("2.jpg"), 20}});
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  // A fatal assertion inside prepare returns from the lambda only; the test is marked as failed
  // but still goes on to the run.
  GetParam().prepare(pics);
  // Taken just before the run, so the comparison afterwards shows only what the run itself did to
  // the working directory.
  const QStringList names_before = cwd.names();

  QElapsedTimer clock;
  clock.start();
  const std::string report = failure_of([&] { pic2pdf(pics); });
  EXPECT_LT(clock.elapsed(), 3000);  // at once: nothing blocks on a pipe or a socket
  // Only the culprit's full path is looked for, since the words around it differ with the cause.
  EXPECT_NE(report.find(
                native(pics + QLatin1Char('/') + QLatin1String(GetParam().culprit)).toStdString()),
            std::string::npos)
      << report;
  // Bytes rather than page heights: a file written anew with the same page would not count as left
  // alone.
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), names_before);  // no temporary file left behind
  // With last_logged "3.png" the panel must end in that entry's full path and a newline; with ""
  // it must end in the start line, so no entry was logged. Only the end is compared, because the
  // lines of 1.jpg and 2.jpg stand before a bad third entry.
  const QString expected_end =
      *GetParam().last_logged == '\0'
          ? start_line
          : native(pics + QLatin1Char('/') + QLatin1String(GetParam().last_logged)) +
                QLatin1Char('\n');
  EXPECT_TRUE(text1->toPlainText().endsWith(expected_end)) << text1->toPlainText().toStdString();
  // The closing text belongs to a run that finished, so a failed one must not show it.
  EXPECT_FALSE(text1->toPlainText().contains(closing_text));
}

INSTANTIATE_TEST_SUITE_P(
    failures, failing_run_test,
    ::testing::Values(
        failing_run{
            "name_not_a_number",
            [](const QString& pics) { write_bytes(pics + QStringLiteral("/cover.jpg"), "x"); },
            "cover.jpg", ""},
        failing_run{"numbered_sub_folder",
                    [](const QString& pics) { QDir(pics).mkdir(QStringLiteral("3")); }, "3", "3"},
        failing_run{"damaged_image",
                    [](const QString& pics) {
                      write_bytes(pics + QStringLiteral("/3.png"),
                                  make_png(10, 10, 8, 0, "\0\1\2", {}));
                    },
                    "3.png", "3.png"},
        failing_run{"text_named_png",
                    [](const QString& pics) {
                      // The content decides, not the name's ending. There is no entry 3 here; a
                      // gap in the numbers is no failure in itself, as the run over 1, 2 and 10
                      // shows.
                      write_bytes(pics + QStringLiteral("/4.png"), "this is not a picture\n");
                    },
                    "4.png", "4.png"},
        failing_run{
            "zero_bytes",
            [](const QString& pics) { write_bytes(pics + QStringLiteral("/3.jpg"), QByteArray()); },
            "3.jpg", "3.jpg"},
        failing_run{"jpeg_cut_in_its_header",
                    [](const QString& pics) {
                      // The first 30 bytes of a real JPEG: it opens as one should, so a look at
                      // its first bytes alone would not find the damage.
                      write_bytes(pics + QStringLiteral("/3.jpg"),
                                  read_bytes(pics + QStringLiteral("/1.jpg")).left(30));
                    },
                    "3.jpg", "3.jpg"},
        failing_run{"truncated_png",
                    [](const QString& pics) {
                      save_image(test_pattern(50, 50), pics + QStringLiteral("/3.png"), "PNG");
                      const QByteArray png = read_bytes(pics + QStringLiteral("/3.png"));
                      // Worked from left to right, so 100 bytes would keep 66; 2 / 3 by itself
                      // would be 0 in integers. The start of the file stays a valid PNG and only
                      // its end is gone.
                      write_bytes(pics + QStringLiteral("/3.png"), png.left(png.size() * 2 / 3));
                    },
                    "3.png", "3.png"},
        failing_run{"random_bytes_named_png",
                    [](const QString& pics) {
                      QByteArray noise(5000, '\0');
                      for (qsizetype i = 0; i < noise.size(); ++i) {
                        // Computed rather than random, so a failure can be repeated: the first
                        // bytes are 13 and 7932 % 251 = 151, and the pattern starts again after
                        // 251 bytes. A PNG starts with byte 137, so this is refused from its first
                        // byte on.
                        noise[i] = char((i * 7919 + 13) % 251);
                      }
                      write_bytes(pics + QStringLiteral("/3.png"), noise);
                    },
                    "3.png", "3.png"},
        failing_run{"pdf_with_a_password",
                    [](const QString& pics) {
                      // The document inside is a sound one-page PDF; the password is all that
                      // keeps it from being bound.
                      write_bytes(pics + QStringLiteral("/3.pdf"),
                                  encrypted_pdf(make_pdf({{100, 100}}), "secret"));
                    },
                    "3.pdf", "3.pdf"},
        failing_run{
            "named_pipe",
            [](const QString& pics) { ASSERT_TRUE(make_fifo(pics + QStringLiteral("/3"))); }, "3",
            "3"},
        failing_run{"socket",
                    [](const QString& pics) {
                      // Lives until the test program ends; its folder goes first.
                      auto* server = new QLocalServer(qApp);
                      // Given an absolute path, QLocalServer makes its socket file right there on
                      // Unix, which puts an entry named 3 into the folder.
                      ASSERT_TRUE(server->listen(pics + QStringLiteral("/3")));
                    },
                    "3", "3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(generate_run_test, an_output_that_cannot_be_replaced_fails_and_leaves_no_temporary_file) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  // A folder under the output's name cannot be replaced by a file. The failure comes late, after
  // the entries were read, which is why the panel ends with the line of 1.jpg.
  cwd.make_folder(output);
  QElapsedTimer clock;
  clock.start();
  const std::string report = failure_of([&] { pic2pdf(pics); });
  EXPECT_LT(clock.elapsed(), 3000);  // at once: nothing blocks on a pipe or a socket
  EXPECT_NE(report.find("cannot write"), std::string::npos) << report;
  EXPECT_NE(report.find(output_file_name), std::string::npos) << report;
  // The run must not remove the folder to make room for its file.
  EXPECT_TRUE(QFileInfo(cwd.file(output)).isDir());
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
  EXPECT_TRUE(text1->toPlainText().endsWith(native(pics + QStringLiteral("/1.jpg\n"))));
}

// Started from the picture folder, as a portable program often is, the
// run replaces its own earlier output there instead of failing on its name.
TEST_F(generate_run_test, the_image_folder_as_working_directory_replaces_its_own_output) {
  working_folder cwd;
  write_pages(cwd.path(), {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("2.jpg"), 20}});
  write_bytes(cwd.file(output), make_pdf({{5, 5}}));
  // The empty name means the working directory; the second pass names the same folder by its path.
  // The second pass also starts from the PDF the first one wrote, so the run meets its own output
  // twice.
  for (const QString& folder : {QString(), cwd.path()}) {
    pic2pdf(folder);
    EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{10, 20}));
    EXPECT_TRUE(text1->toPlainText().endsWith(closing_text)) << text1->toPlainText().toStdString();
    // The output is passed over as an entry, not bound: bound, it would add its page to the 10 and
    // 20 and its name to the panel.
    EXPECT_FALSE(text1->toPlainText().contains(output)) << text1->toPlainText().toStdString();
  }
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), output}));
}

// A numbered entry that is the output file itself (a second name of it)
// would be replaced by the run: refused before anything is written.
TEST_F(generate_run_test, an_entry_that_is_the_output_file_fails_and_changes_nothing) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  std::error_code error;
  // A hard link is the same file under another name, so comparing paths would not reveal it. The
  // overload with an error code lets the assertion below report a file system that refuses the
  // link.
  std::filesystem::create_hard_link(QFileInfo(cwd.file(output)).filesystemFilePath(),
                                    QFileInfo(pics + QStringLiteral("/2.pdf")).filesystemFilePath(),
                                    error);
  ASSERT_FALSE(error) << error.message();
  const std::string report = failure_of([&] { pic2pdf(pics); });
  EXPECT_NE(report.find("is the output file itself"), std::string::npos) << report;
  // Not even 1.jpg was logged: the check covers the entries before the first of them is handled.
  EXPECT_EQ(text1->toPlainText(), start_line);
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(read_bytes(pics + QStringLiteral("/2.pdf")), earlier);
}

TEST_F(generate_run_test, generate_without_a_folder_asks_for_one_first) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  QString chooser_start;
  // Stands in for the folder dialog and notes where it was asked to open. It captures this test's
  // locals by reference, so it must not be called after the test body ends.
  choose_folder = [&](QWidget*, const QString&, const QString& start) {
    chooser_start = start;
    return pics;
  };
  create_pdf();
  EXPECT_EQ(chooser_start, native(cwd.path()));
  // The choice is kept in dirname, where a later press of the button finds it.
  EXPECT_EQ(dirname, pics);
  // The chosen path was written, then cleared by the run.
  EXPECT_EQ(text1->toPlainText(),
            start_line + native(pics + QStringLiteral("/1.jpg\n")) + closing_text);
  EXPECT_EQ(page_heights(cwd.file(output)), std::vector<double>{10});
}

TEST_F(generate_run_test, after_a_cancel_the_working_directory_is_bound_with_bare_names) {
  working_folder cwd;
  write_pages(cwd.path(), {{QStringLiteral("2.jpg"), 20}, {QStringLiteral("1.jpg"), 10}});
  // An empty path is how the chooser reports a cancel.
  choose_folder = [](QWidget*, const QString&, const QString&) { return QString(); };
  create_pdf();
  // With no folder chosen the entries are shown without one, "1.jpg" rather than a full path.
  EXPECT_EQ(text1->toPlainText(), start_line + QStringLiteral("1.jpg\n2.jpg\n") + closing_text);
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{10, 20}));
}

TEST_F(generate_run_test, a_run_started_at_a_refresh_point_runs_nested_and_the_outer_run_wins) {
  working_folder cwd;
  const QString outer = cwd.make_folder(QStringLiteral("outer"));
  const QString inner = cwd.make_folder(QStringLiteral("inner"));
  write_pages(outer, {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("2.jpg"), 20}});
  write_pages(inner, {{QStringLiteral("1.jpg"), 30}});
  // The button's run takes its folder from dirname, the outer run from its argument, so the two
  // bind different folders.
  dirname = inner;
  // A press of the generate button waiting when the outer run refreshes.
  QMetaObject::invokeMethod(
      bt2, [] { bt2->click(); }, Qt::QueuedConnection);
  pic2pdf(outer);
  // The inner run goes from start to end inside the outer run's refresh and clears the panel, so
  // the outer start line is gone. The outer run then adds its two lines and the closing text below
  // the inner run's.
  EXPECT_EQ(text1->toPlainText(), start_line + native(inner + QStringLiteral("/1.jpg\n")) +
                                      closing_text + native(outer + QStringLiteral("/1.jpg\n")) +
                                      native(outer + QStringLiteral("/2.jpg\n")) + closing_text);
  // The outer run writes last, so its pages replace the inner run's single page of height 30.
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{10, 20}));
}

// A person who closes the window means stop: the run ends at the refresh
// that handles the close, the earlier output stays, the loop ends normally.
TEST_F(generate_run_test, closing_the_window_during_a_run_stops_it_then_ends_normally) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("2.jpg"), 20}});
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  dirname = pics;
  window->show();
  // The timer fires once exec is running, so the click happens inside the loop as a person's
  // would, and the close has a loop to end.
  QTimer::singleShot(0, bt2, [] {
    // The close waits in the queue until the run's first refresh.
    QMetaObject::invokeMethod(
        window, [] { window->close(); }, Qt::QueuedConnection);
    bt2->click();
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
  // The stop takes effect before the first entry is logged.
  EXPECT_EQ(text1->toPlainText(), start_line);
}

struct empty_folder_case {
  const char* name;
  bool working_directory;  // the run is given no folder: the working directory, bare
};

class empty_folder_test : public window_test,
                          public ::testing::WithParamInterface<empty_folder_case> {};

TEST_P(empty_folder_test, fails_naming_the_folder_and_writes_nothing) {
  working_folder cwd;
  // Stays empty for the working directory case. That case gets no earlier output either, since the
  // PDF would lie in the very folder that has to be empty.
  QString folder;
  QByteArray earlier;
  if (!GetParam().working_directory) {
    folder = cwd.make_folder(QStringLiteral("empty"));
    earlier = make_pdf({{5, 5}});
    write_bytes(cwd.file(output), earlier);
  }
  const QStringList names_before = cwd.names();
  // The report gives the working directory's full path even though the run was handed an empty
  // name.
  const QString shown = native(folder.isEmpty() ? QDir::currentPath() : folder);
  EXPECT_EQ(failure_of([&] { pic2pdf(folder); }),
            QStringLiteral("the folder %1 has no entries").arg(shown).toStdString());
  EXPECT_EQ(text1->toPlainText(), start_line);
  EXPECT_EQ(cwd.names(), names_before);
  // Only the named folder case has an earlier PDF to compare; for the other, the unchanged listing
  // already shows that nothing was written.
  if (!earlier.isEmpty()) {
    EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  }
}

INSTANTIATE_TEST_SUITE_P(folders, empty_folder_test,
                         ::testing::Values(empty_folder_case{"named", false},
                                           empty_folder_case{"working_directory", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
