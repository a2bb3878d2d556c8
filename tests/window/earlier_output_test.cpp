// What becomes of the PDF a run replaces: the window's runs move it to the
// trash, the command line replaces it as cp does, and a failed run leaves
// it where it was.

#include "assembly/run/pdf_assembly.h"
#include "ui/generate_command.h"

#include "support.h"
#include "window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <string>

namespace quirefold::testing {
namespace {

const QString output = QString::fromLatin1(output_file_name);

// Runs the tool's command line in the working directory; true when it
// ended with status 0.
bool command_line(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral(QUIREFOLD_APP), arguments);
  return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
         tool.exitCode() == 0;
}

struct earlier_case {
  const char* name;
  const char* target;  // the PDF the run writes, in the working directory
  // The run over the folder `pics`; true when it made its PDF.
  std::function<bool(const QString& pics)> run;
  bool earlier;   // an earlier PDF is at the target
  bool failing;   // the folder holds an entry that stops the run
  bool no_trash;  // the system has no trash for the target
  bool trashed;   // the earlier PDF is in the trash afterwards
};

bool window_run(const QString& pics) {
  return run_command("create_pdf", [&] { pic2pdf(pics); });
}

class earlier_output_test : public window_test,
                            public ::testing::WithParamInterface<earlier_case> {};

TEST_P(earlier_output_test, goes_to_the_trash_only_from_the_windows_runs_that_succeed) {
  const earlier_case& given = GetParam();
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("2.jpg"), 20}, {QStringLiteral("1.jpg"), 10}});
  if (given.failing) {
    write_bytes(pics + QStringLiteral("/3.png"), "not a picture");
  }
  const QString target = cwd.file(QLatin1String(given.target));
  const QByteArray earlier = make_pdf({{5, 5}});
  if (given.earlier) {
    write_bytes(target, earlier);
  }
  if (given.no_trash) {
    // A trash that cannot be made, as on a disk that has none.
    write_bytes(cwd.file(QStringLiteral("no_data")), "a file, not a folder");
    qputenv("XDG_DATA_HOME", QFile::encodeName(cwd.file(QStringLiteral("no_data/data"))));
  }

  EXPECT_EQ(given.run(pics), !given.failing);

  const QString name = QFileInfo(target).fileName();
  if (given.trashed) {
    ASSERT_EQ(trash().trashed(), QStringList{name});
    EXPECT_EQ(read_bytes(trash().trashed_file(name)), earlier);
  } else {
    EXPECT_EQ(trash().trashed(), QStringList());
  }
  if (given.failing) {
    EXPECT_EQ(QFileInfo::exists(target), given.earlier);
    if (given.earlier) {
      EXPECT_EQ(read_bytes(target), earlier);
    }
  } else {
    EXPECT_EQ(page_heights(target), (std::vector<double>{10, 20}));
  }
  // Nothing left beside it: no spool file, no trash of the disk's own.
  QStringList expected{QStringLiteral("pics")};
  if (given.earlier || !given.failing) {
    expected.append(name);
  }
  if (given.no_trash) {
    expected.append(QStringLiteral("no_data"));
  }
  expected.sort();
  EXPECT_EQ(cwd.names(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    runs, earlier_output_test,
    ::testing::Values(
        earlier_case{"window_run", "vellumjoin..pdf", window_run, true, false, false, true},
        earlier_case{"window_run_without_an_earlier_pdf", "vellumjoin..pdf", window_run, false,
                     false, false, false},
        earlier_case{"failed_window_run", "vellumjoin..pdf", window_run, true, true, false, false},
        earlier_case{"failed_window_run_without_an_earlier_pdf", "vellumjoin..pdf", window_run,
                     false, true, false, false},
        earlier_case{"window_run_where_there_is_no_trash", "vellumjoin..pdf", window_run, true,
                     false, true, false},
        earlier_case{"command_line_default_output", "vellumjoin..pdf",
                     [](const QString& pics) { return command_line({pics}); }, true, false, false,
                     false},
        earlier_case{
            "command_line_output_option", "book.pdf",
            [](const QString& pics) {
              return command_line({pics, QStringLiteral("-o"), QStringLiteral("book.pdf")});
            },
            true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
