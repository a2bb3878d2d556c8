// The command line, as a script runs it: the real binary in a process of
// its own, with no display at all.

#include "assembly/pdf_assembly.h"

#include "linux_scratch.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

namespace quirefold::testing {
namespace {

const QString output = QString::fromLatin1(output_file_name);
const QString start_line = QStringLiteral("正在生成PDF，加入\n");
// The closing line spells the default output with PDF in capitals, though the file itself is named
// vellumjoin..pdf.
const QString closing_line = QStringLiteral("保存vellumjoin..PDF完毕！\n");

// The tool started in `working_directory` with no DISPLAY and no
// QT_QPA_PLATFORM, so that any need of a display shows as a failure.
class cli_process {
 public:
  // Starts the tool and returns at once. A binary that cannot be started is not reported here:
  // finish() then gives -1.
  cli_process(const QString& working_directory, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(working_directory);
    process_.start(QStringLiteral(QUIREFOLD_APP), arguments);
  }
  // A failed ASSERT leaves the test while the tool may still run. The tests declare this object
  // after their working folder, so it is destroyed first and the tool has ended before the folder
  // object goes.
  ~cli_process() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  cli_process(const cli_process&) = delete;
  cli_process& operator=(const cli_process&) = delete;

  QProcess& process() { return process_; }

  // Waits for the end; the exit code, or -1 after a crash or a hang.
  int finish() {
    // The limit is 60 seconds. The exit code means something only after a normal exit, so the exit
    // status is looked at first.
    if (!process_.waitForFinished(60000) || process_.exitStatus() != QProcess::NormalExit) {
      return -1;
    }
    return process_.exitCode();
  }
  // Everything read so far from standard output, and the rest once it ended.
  QString out() {
    // Reading empties the process's buffer, so the bytes are gathered in out_ and a later call
    // returns the earlier text too. Decoding the whole each time keeps a Chinese character that
    // was split between two reads intact.
    out_ += process_.readAllStandardOutput();
    return QString::fromUtf8(out_);
  }
  QString err() {
    err_ += process_.readAllStandardError();
    return QString::fromUtf8(err_);
  }

 private:
  QProcess process_;
  QByteArray out_;
  QByteArray err_;
};

// The page heights show the order: 1.jpg is 50 high, 2.jpg 60 and 10.jpg 70, so numeric order
// gives 50, 60, 70, where an order by text would put 10.jpg before 2.jpg.
TEST(command_line, binds_a_folder_into_the_output_of_the_working_directory) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("10.jpg"), 70},
                     {QStringLiteral("2.jpg"), 60},
                     {QStringLiteral("1.jpg"), 50}});
  cli_process cli(cwd.path(), {QStringLiteral("pics")});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  const QString entry = QDir::toNativeSeparators(QStringLiteral("pics/%1.jpg\n"));
  EXPECT_EQ(cli.out(), start_line + entry.arg(1) + entry.arg(2) + entry.arg(10) + closing_line);
  EXPECT_EQ(cli.err(), QString());
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{50, 60, 70}));
  // The output is the one new name: no temporary file stays behind.
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
}

struct output_case {
  const char* name;
  const char* option;  // the -o value, relative to the working directory
  // The whole last line with its line break. It repeats the -o value as given, except for the
  // default file, which has a fixed spelling.
  const char* closing;
  const char* written;  // where the PDF ends up
};

class output_option_test : public ::testing::TestWithParam<output_case> {};

TEST_P(output_option_test, writes_there_and_names_it_in_the_closing_line) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  cwd.make_folder(QStringLiteral("out"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 40}});
  cli_process cli(cwd.path(), {pics, QStringLiteral("-o"), QString::fromUtf8(GetParam().option)});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  // FOLDER is passed as an absolute path here, so the entry's line is expected to carry the
  // absolute path as well.
  const QString entry = QDir::toNativeSeparators(pics + QStringLiteral("/1.jpg\n"));
  EXPECT_EQ(cli.out(), start_line + entry + QString::fromUtf8(GetParam().closing));
  EXPECT_EQ(page_heights(cwd.file(QString::fromUtf8(GetParam().written))),
            (std::vector<double>{40}));
  // With -o naming another file, the default output must not appear beside it.
  if (QString::fromUtf8(GetParam().written) != output) {
    EXPECT_FALSE(QFile::exists(cwd.file(output)));
  }
}

// The third row reaches the default file through out/.. and still expects the default closing
// line: the tool has to recognise the file, not the text of the option. This is also why "out" is
// created for each row.
INSTANTIATE_TEST_SUITE_P(
    files, output_option_test,
    ::testing::Values(output_case{"another_file", "out/book.pdf", "保存out/book.pdf完毕！\n",
                                  "out/book.pdf"},
                      output_case{"the_default_file", "vellumjoin..pdf",
                                  "保存vellumjoin..PDF完毕！\n", "vellumjoin..pdf"},
                      output_case{"the_default_file_by_another_path", "out/../vellumjoin..pdf",
                                  "保存vellumjoin..PDF完毕！\n", "vellumjoin..pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, a_failed_run_exits_1_reports_once_and_keeps_the_earlier_output) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  // Sets up a folder whose entry 2.png cannot be bound and an output from before; its bytes are
  // returned to compare with after the run.
  const QByteArray earlier = prepare_failing_run(pics, cwd.file(output));
  cli_process cli(cwd.path(), {QStringLiteral("pics")});
  EXPECT_EQ(cli.finish(), 1);
  const QString entry = QDir::toNativeSeparators(QStringLiteral("pics/%1\n"));
  // An entry's line comes before the entry is bound, so the failing 2.png is listed too; the
  // closing line is missing.
  EXPECT_EQ(cli.out(),
            start_line + entry.arg(QStringLiteral("1.jpg")) + entry.arg(QStringLiteral("2.png")));
  // The window's report of the same failure, word for word.
  const QStringList lines = cli.err().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << cli.err().toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("quirefold: create_pdf failed: ")))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QDir::toNativeSeparators(QStringLiteral("pics/2.png"))))
      << lines[0].toStdString();
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
}

struct usage_case {
  const char* name;
  QStringList arguments;
  const char* reason;  // a part of the first line on standard error
};

class usage_error_test : public ::testing::TestWithParam<usage_case> {};

// Status 2 stands for a command line that cannot be used, as against status 1 for a run that
// failed. Standard output stays empty because no run has begun.
TEST_P(usage_error_test, exits_2_with_a_short_usage_and_writes_nothing) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  // For the row that passes an ordinary file as FOLDER; the other rows leave it alone.
  write_bytes(cwd.file(QStringLiteral("plain_file")), "x");
  cli_process cli(cwd.path(), GetParam().arguments);
  EXPECT_EQ(cli.finish(), 2);
  EXPECT_EQ(cli.out(), QString());
  EXPECT_TRUE(cli.err().startsWith(QStringLiteral("quirefold: ")) &&
              cli.err().contains(QString::fromUtf8(GetParam().reason)))
      << cli.err().toStdString();
  EXPECT_TRUE(cli.err().contains(QStringLiteral("\nUsage: quirefold [FOLDER [-o FILE]]\n")))
      << cli.err().toStdString();
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), QStringLiteral("plain_file")}));
}

INSTANTIATE_TEST_SUITE_P(
    arguments, usage_error_test,
    ::testing::Values(
        usage_case{"unknown_option",
                   {QStringLiteral("--bind-faster"), QStringLiteral("pics")},
                   "bind-faster"},
        usage_case{"missing_folder", {QStringLiteral("-o"), QStringLiteral("a.pdf")}, "no FOLDER"},
        usage_case{
            "missing_file_after_o", {QStringLiteral("pics"), QStringLiteral("-o")}, "after '-o'"},
        usage_case{
            "extra_argument", {QStringLiteral("pics"), QStringLiteral("pics")}, "one FOLDER only"},
        usage_case{"two_outputs",
                   {QStringLiteral("pics"), QStringLiteral("-o"), QStringLiteral("a.pdf"),
                    QStringLiteral("-o"), QStringLiteral("b.pdf")},
                   "more than once"},
        usage_case{"folder_is_a_file", {QStringLiteral("plain_file")}, "is not a folder"},
        usage_case{"folder_is_missing", {QStringLiteral("nowhere")}, "is not a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, version_comes_from_the_project) {
  working_folder cwd;
  cli_process cli(cwd.path(), {QStringLiteral("--version")});
  EXPECT_EQ(cli.finish(), 0);
  // The version is a macro set by the build and joined to the literals around it at compile time,
  // so the test needs no change when the version does.
  EXPECT_EQ(cli.out(), QStringLiteral("quirefold " QUIREFOLD_PROJECT_VERSION "\n"));
}

TEST(command_line, help_names_the_folder_the_output_option_and_the_exit_statuses) {
  working_folder cwd;
  cli_process cli(cwd.path(), {QStringLiteral("--help")});
  EXPECT_EQ(cli.finish(), 0);
  for (const char* part : {"FOLDER", "-o, --output <FILE>", "vellumjoin..pdf", "Exit status"}) {
    EXPECT_TRUE(cli.out().contains(QString::fromUtf8(part))) << part;
  }
  // Asking for help binds nothing, so the empty working folder stays empty.
  EXPECT_EQ(cwd.names(), QStringList());
}

struct stop_case {
  const char* name;
  // The number expected as the process's exit code, since the tool ends by this signal.
  int signal;
  std::function<void(QProcess&)> send;
};

class stop_test : public ::testing::TestWithParam<stop_case> {};

// Stopped mid-run, the tool ends by the signal that stopped it (so that a
// calling shell stops too) and leaves the folder as it was.
TEST_P(stop_test, leaves_the_earlier_output_and_no_other_file) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  // Enough small entries that the run is far from done at the first line.
  write_pages(pics, {{QStringLiteral("1.jpg"), 20}});
  // With the first picture this makes 2000 entries; copying one file is enough, as the content
  // does not matter here.
  for (int i = 2; i <= 2000; ++i) {
    ASSERT_TRUE(
        QFile::copy(pics + QStringLiteral("/1.jpg"), pics + QStringLiteral("/%1.jpg").arg(i)));
  }
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  const QStringList before = cwd.names();

  cli_process cli(cwd.path(), {QStringLiteral("pics")});
  const QString first = start_line + QDir::toNativeSeparators(QStringLiteral("pics/1.jpg\n"));
  // The text is tested before waiting, as the line may have arrived already. The wait fails when
  // the tool ends or writes nothing for 20 seconds, so the loop cannot hang; the ASSERT below
  // tells the two outcomes apart.
  while (!cli.out().startsWith(first) && cli.process().waitForReadyRead(20000)) {
  }
  ASSERT_TRUE(cli.out().startsWith(first)) << cli.out().left(200).toStdString();
  GetParam().send(cli.process());
  ASSERT_TRUE(cli.process().waitForFinished(20000));
  // Guards the test itself: had the run finished before the signal came, the checks below would
  // say nothing about stopping.
  ASSERT_FALSE(cli.out().contains(closing_line)) << "the run ended before it could be stopped";

  // On Unix, QProcess reports an end by a signal as CrashExit and gives the signal's number as the
  // exit code. A tool that caught the signal and exited with a status of its own would fail here.
  EXPECT_EQ(cli.process().exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(cli.process().exitCode(), GetParam().signal);
  EXPECT_TRUE(
      cli.err().contains(QStringLiteral("quirefold: create_pdf failed: stopped on request")))
      << cli.err().toStdString();
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  // Compared with the list taken before the start, so a half-written temporary file would show up.
  EXPECT_EQ(cwd.names(), before);
}

// QProcess::terminate sends SIGTERM; for SIGINT it has no call, so a helper sends that one to the
// process id.
INSTANTIATE_TEST_SUITE_P(
    stop_signals, stop_test,
    ::testing::Values(
        stop_case{"ctrl_c", SIGINT,
                  [](QProcess& process) { ASSERT_TRUE(send_interrupt(process.processId())); }},
        stop_case{"terminate", SIGTERM, [](QProcess& process) { process.terminate(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
