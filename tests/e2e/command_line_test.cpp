// The command line, as a script runs it: the real binary in a process of
// its own, with no display at all.

#include "assembly/pdf/pdf_objects.h"
#include "assembly/run/pdf_assembly.h"
#include "cli/terminal_line.h"

#include "conformance_fixtures.h"
#include "linux_scratch.h"
#include "support.h"

#include <webp/encode.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

// The default output name and the closing line come from shared constants, so most tests follow a
// change of either. The cases of output_option_test, own_output_test and the help spell the name
// out and have to be edited by hand.
const QString output = QString::fromLatin1(output_file_name);
const QString closing_line = closing_text + u'\n';

// The tool started in `working_directory` with no DISPLAY and no
// QT_QPA_PLATFORM, so that any need of a display shows as a failure.
class cli_process {
 public:
  // `extra` adds to the environment or overrides it.
  cli_process(const QString& working_directory, const QStringList& arguments,
              const QProcessEnvironment& extra = {}) {
    // The display variables are removed before `extra` is added, so that a test can put one back
    // on purpose: no_display_test sets DISPLAY to ":4093" this way. In the other order its setting
    // would be removed again.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    for (const QString& name : extra.keys()) {
      environment.insert(name, extra.value(name));
    }
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(working_directory);
    // Starting does not wait, and nothing here checks that it worked. A binary that cannot be
    // started shows in finish(), where waitForFinished returns false and the result is -1.
    process_.start(QStringLiteral(QUIREFOLD_APP), arguments);
  }
  // A failed ASSERT leaves a test while the tool may still be running. It is killed and waited for
  // here, so that it no longer writes into the working folder; the tests declare that folder
  // first, so it outlives this object.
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
    // Call it once for a process: on one already seen to have ended, waitForFinished returns false
    // and the result would be -1 whatever the exit code was. An end by a signal counts as a crash,
    // so tests that expect one, as stop_test does, ask process() instead.
    if (!process_.waitForFinished(60000) || process_.exitStatus() != QProcess::NormalExit) {
      return -1;
    }
    return process_.exitCode();
  }
  // Everything read so far from standard output, and the rest once it ended.
  QString out() { return QString::fromUtf8(out_bytes()); }
  QByteArray out_bytes() {
    // Reading empties the buffer of QProcess, so the pieces are gathered in `out_` and each call
    // returns the whole text from the start. out() decodes the gathered bytes anew, so a Chinese
    // character split between two reads still comes out right once its last byte has arrived.
    out_ += process_.readAllStandardOutput();
    return out_;
  }
  QString err() {
    // Gathered as standard output is, so the many `<< cli.err()` messages after a check see the
    // same text that the check saw.
    err_ += process_.readAllStandardError();
    return QString::fromUtf8(err_);
  }

 private:
  QProcess process_;
  QByteArray out_;
  QByteArray err_;
};

// The page heights tell the pages apart: 1.jpg is 50 high, 2.jpg 60 and 10.jpg 70. Page order by
// number gives 50, 60, 70, where an order by characters would put 10.jpg second and give 50, 70,
// 60. The files are listed in reverse, so the order of the list does not help either.
TEST(command_line, binds_a_folder_into_the_output_of_the_working_directory) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("10.jpg"), 70},
                     {QStringLiteral("2.jpg"), 60},
                     {QStringLiteral("1.jpg"), 50}});
  cli_process cli(cwd.path(), {QStringLiteral("pics")});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  // A template for one log line: arg(10) makes "pics/10.jpg" and its line break. The folder
  // appears as it was typed, not as an absolute path.
  const QString entry = QDir::toNativeSeparators(QStringLiteral("pics/%1.jpg\n"));
  EXPECT_EQ(cli.out(), start_line + entry.arg(1) + entry.arg(2) + entry.arg(10) + closing_line);
  EXPECT_EQ(cli.err(), QString());
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{50, 60, 70}));
  // An exact list, so a temporary file left beside the output fails the test as well.
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
}

// A folder `length` characters long below `base`, made a component at a
// time from inside the one before, since the system takes no path longer
// than PATH_MAX whole; with the pages of `pages`. Returns its path.
QString deep_folder(const QString& base, int length,
                    const std::vector<std::pair<QString, int>>& pages) {
  // The current directory belongs to the whole test process, so it is kept here and put back
  // before returning. While the loop runs, it is the only handle on the deepest folder, whose full
  // path may be too long to use.
  const QString earlier = QDir::currentPath();
  QString path = base;
  QDir::setCurrent(base);
  for (int step = 0; path.size() < length; ++step) {
    // A component takes 200 characters at most, or what is left after its slash. With a base of 30
    // characters and a length of 4080, twenty components of 200 bring the path to 30 + 20 × 201 =
    // 4050; the last is 4080 - 4050 - 1 = 29 long, and with its slash the path is exactly 4080.
    // The letters run from a to z and start again.
    const QString name = QString(std::min<qsizetype>(200, length - path.size() - 1),
                                 QLatin1Char(static_cast<char>('a' + step % 26)));
    EXPECT_TRUE(QDir().mkdir(name) && QDir::setCurrent(name)) << path.size();
    path += QLatin1Char('/') + name;
  }
  // Written through ".", since an absolute path to these files could pass the system's limit. It
  // has to come before the directory is put back.
  write_pages(QStringLiteral("."), pages);
  QDir::setCurrent(earlier);
  return path;
}

// Removes what deep_folder made below `base`: its lower half is moved up
// beside the upper one first, so that no path on the way passes PATH_MAX.
void remove_deep_folder(const QString& base, const QString& path) {
  // Kept because the steps below walk into the tree that is about to be removed; the process must
  // be out of it again before the removal.
  const QString earlier = QDir::currentPath();
  // The components below `base`, without the slash that follows it: for base "/t" and path
  // "/t/aa/bb" the text from index 3 on is "aa/bb", which gives two parts.
  const QStringList parts = path.mid(base.size() + 1).split(QLatin1Char('/'));
  const QString lower = base + QStringLiteral("/lower_half");
  QDir::setCurrent(base);
  qsizetype length = base.size();
  qsizetype part = 0;
  // Walks down until about half of the path's length lies above, and stops at the last part at the
  // latest, so that there is something left to rename. For a base of 30 and a path of 4080, ten
  // components bring `length` to 30 + 10 × 201 = 2040, which is no longer below the half, and the
  // eleventh becomes the top of the lower half.
  for (; part + 1 < parts.size() && length < path.size() / 2; ++part) {
    QDir::setCurrent(parts[part]);
    length += parts[part].size() + 1;
  }
  // The source is named relative to the current folder and the target by its short absolute path,
  // so neither side of the rename is long. After it the tree is two trees of about half the depth.
  QDir().rename(parts[part], lower);
  QDir::setCurrent(earlier);
  // The halves go separately; each is short enough for removeRecursively, which works with whole
  // paths. The first part is the top of the upper half, so removing it takes the rest of that half
  // along.
  QDir(lower).removeRecursively();
  QDir(base + QLatin1Char('/') + parts.front()).removeRecursively();
}

// Whatever a folder's path, the run binds that folder's own pictures or
// refuses it, naming it: never the pictures of the folder it started in.
TEST(command_line, a_long_folder_path_binds_its_own_pictures_or_is_refused) {
  // One row lies just below the limit and one past it. At 4080 the longest entry, "/10.jpg", makes
  // 4087, which still fits with its closing zero; at 4200 the folder's own path is already too
  // long, so it cannot be listed.
  struct length_case {
    int length;
    bool bound;
  };
  // PATH_MAX is 4096 with the closing zero; an entry adds its name.
  for (const length_case row : {length_case{4080, true}, length_case{4200, false}}) {
    working_folder cwd;
    // Decoys in the folder the tool is started in, with the same kind of names but heights 11 and
    // 12. A run that lost the long path and fell back to its working directory would bind these,
    // and the heights 50, 60, 70 below would not match.
    write_pages(cwd.path(), {{QStringLiteral("1.jpg"), 11}, {QStringLiteral("2.jpg"), 12}});
    const QString pics = deep_folder(cwd.path(), row.length,
                                     {{QStringLiteral("10.jpg"), 70},
                                      {QStringLiteral("2.jpg"), 60},
                                      {QStringLiteral("1.jpg"), 50}});
    // Checks the fixture itself: a path of another length would move the row to the other side of
    // the limit and make its result mean nothing.
    ASSERT_EQ(pics.size(), row.length);
    cli_process cli(cwd.path(), {pics, QStringLiteral("-o"), QStringLiteral("out.pdf")});
    const int status = cli.finish();
    if (row.bound) {
      ASSERT_EQ(status, 0) << cli.err().toStdString();
      EXPECT_EQ(page_heights(cwd.file(QStringLiteral("out.pdf"))),
                (std::vector<double>{50, 60, 70}));
      EXPECT_TRUE(cli.out().contains(pics + QStringLiteral("/10.jpg\n")));
    } else {
      // Status 1, not 2: the folder exists, so the arguments are accepted and it is the run that
      // fails. The report has to hold the whole path of 4200 characters, while the message printed
      // on failure is cut to 300.
      EXPECT_EQ(status, 1) << cli.err().toStdString();
      EXPECT_TRUE(cli.err().contains(QStringLiteral("cannot list the folder \"%1\"").arg(pics)))
          << cli.err().left(300).toStdString();
      EXPECT_FALSE(QFile::exists(cwd.file(QStringLiteral("out.pdf"))));
    }
    // Done for each row, through the helper that splits the tree, because paths inside the tree
    // may be too long for an ordinary recursive removal.
    remove_deep_folder(cwd.path(), pics);
  }
}

TEST(command_line, lossless_keeps_the_decoded_pixels_of_a_lossy_picture) {
  // The storage filter stands for the outcome: DCTDecode is JPEG data, so the decoded picture was
  // compressed again with loss, and FlateDecode keeps the samples exactly. The pixels themselves
  // are not compared here.
  struct storage_case {
    QStringList options;
    std::string filter;
  };
  const storage_case cases[] = {
      {{}, "DCTDecode"},
      {{QStringLiteral("--lossless")}, "FlateDecode"},
  };
  for (const storage_case& row : cases) {
    working_folder cwd;
    const QString pics = cwd.make_folder(QStringLiteral("pics"));
    // RGB888 has three bytes to a pixel, the layout that WebPEncodeRGB reads. QImage pads its rows
    // to four bytes, so 30 pixels take 92 bytes rather than 90; passing bytesPerLine() as the
    // stride keeps the encoder from reading the rows askew.
    const QImage image = test_pattern(30, 20, QImage::Format_RGB888);
    // The encoder allocates this buffer and the caller has to give it back with WebPFree, not with
    // free or delete. QByteArray takes a copy of the bytes, and the file is written before the
    // buffer goes.
    uint8_t* webp = nullptr;
    const size_t size =
        WebPEncodeRGB(image.constBits(), 30, 20, int(image.bytesPerLine()), 80, &webp);
    write_bytes(pics + QStringLiteral("/1.webp"),
                QByteArray(reinterpret_cast<const char*>(webp), qsizetype(size)));
    WebPFree(webp);
    cli_process cli(cwd.path(), QStringList{QStringLiteral("pics")} + row.options);
    ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
    const pdf_owner pdf = open_pdf_file(cwd.file(output));
    const std::vector<pdf_image> images = pdf_images(pdf.get());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].filter, row.filter) << row.options.join(' ').toStdString();
  }
}

// One value of -o with what must follow from it. `closing` is compared whole, line break included,
// and `written` is where the test opens the result, relative to the working directory as `option`
// is.
struct output_case {
  const char* name;
  const char* option;  // the -o value, relative to the working directory
  const char* closing;
  const char* written;  // where the PDF ends up
};

class output_option_test : public ::testing::TestWithParam<output_case> {};

// The folder is passed by its absolute path here, unlike in most tests, so the expected entry line
// is absolute too. "out" is made beforehand because two of the cases lead through it.
TEST_P(output_option_test, writes_there_and_names_it_in_the_closing_line) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  cwd.make_folder(QStringLiteral("out"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 40}});
  cli_process cli(cwd.path(), {pics, QStringLiteral("-o"), QString::fromUtf8(GetParam().option)});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  const QString entry = QDir::toNativeSeparators(pics + QStringLiteral("/1.jpg\n"));
  EXPECT_EQ(cli.out(), start_line + entry + QString::fromUtf8(GetParam().closing));
  EXPECT_EQ(page_heights(cwd.file(QString::fromUtf8(GetParam().written))),
            (std::vector<double>{40}));
  // When another file was asked for, the default one must not appear as well. The two cases that
  // name the default file are left out of this check, since there it is the result.
  if (QString::fromUtf8(GetParam().written) != output) {
    EXPECT_FALSE(QFile::exists(cwd.file(output)));
  }
}

// The closing line repeats the value of -o as typed, except where it leads to the default file:
// then the fixed text with "PDF" in capitals is shown, even for "out/../vellumjoin..pdf", which is
// another spelling of the same place.
INSTANTIATE_TEST_SUITE_P(
    files, output_option_test,
    ::testing::Values(output_case{"another_file", "out/book.pdf", "保存out/book.pdf完毕！\n",
                                  "out/book.pdf"},
                      output_case{"the_default_file", "vellumjoin..pdf",
                                  "保存vellumjoin..PDF完毕！\n", "vellumjoin..pdf"},
                      output_case{"the_default_file_by_another_path", "out/../vellumjoin..pdf",
                                  "保存vellumjoin..PDF完毕！\n", "vellumjoin..pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

// symlink_status looks at the path itself and does not follow a link. A device or pipe that was
// swapped for a regular file, or for a link to one, therefore shows as a changed type.
std::filesystem::file_type type_of(const QString& path) {
  return std::filesystem::symlink_status(QFileInfo(path).filesystemFilePath()).type();
}

// A symbolic link at `link` to `to`, as written; false when it cannot be made.
bool make_link(const QString& to, const QString& link) {
  // The overload with an error code reports failure instead of throwing, so a system that refuses
  // links leads to a skipped case. A relative `to` is stored unchanged and resolved later from the
  // folder of the link, not from the test's current directory.
  std::error_code error;
  std::filesystem::create_symlink(QFileInfo(to).filesystemFilePath(),
                                  QFileInfo(link).filesystemFilePath(), error);
  return !error;
}

QString link_target(const QString& link) {
  // When `link` is no longer a link, read_symlink gives an empty path and the result is an empty
  // string. A run that replaced the link with a regular file is found that way, because the
  // expected target does not match.
  std::error_code error;
  return QFileInfo(std::filesystem::read_symlink(QFileInfo(link).filesystemFilePath(), error))
      .filePath();
}

QStringList names_in(const QString& folder) {
  // Hidden and system entries are asked for too, so that a temporary file with a leading dot, a
  // pipe or a dangling link is in the list. The two dot entries are left out, and an empty folder
  // gives an empty list.
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A case is read by its `written`: null means refused, with `reason` expected in the report; "-"
// means that the PDF is read from standard output; any other value is the file to open. `check`
// then looks at the target once more, whatever the outcome was.
struct target_case {
  const char* name;
  // Makes the target in the working folder and returns the -o value; empty
  // where this system does not let the test make it.
  std::function<QString(const working_folder&)> make;
  // Kept apart from `written`: the refusals here exit with 1, as a failed run does, not with the 2
  // of a wrong command line.
  int status;
  // Where the PDF arrives ("-": standard output); null when refused.
  const char* written;
  const char* reason;  // a part of the report when refused
  // What must hold of the target afterwards.
  std::function<void(const working_folder&)> check;
};

class output_target_test : public ::testing::TestWithParam<target_case> {};

TEST_P(output_target_test, writes_a_regular_file_or_standard_output_and_refuses_anything_else) {
  working_folder cwd;
  write_pages(cwd.make_folder(QStringLiteral("pics")), {{QStringLiteral("1.jpg"), 40}});
  // The system's temporary folder, for the run alone.
  const QString temporary = cwd.make_folder(QStringLiteral("temporary"));
  // The target is made before the names are listed below, so it belongs to the state that must be
  // unchanged at the end. An empty value skips the case, since there would be nothing to test.
  const QString target = GetParam().make(cwd);
  if (target.isEmpty()) {
    GTEST_SKIP() << "the target cannot be made here (a device node needs root)";
  }
  const QStringList before = cwd.names();
  QProcessEnvironment environment;
  // Temporary files go to a folder of the test's own, where they can be counted afterwards; in the
  // system's shared one, a leftover could not be told from the files of other programs.
  environment.insert(QStringLiteral("TMPDIR"), temporary);
  cli_process cli(cwd.path(), {QStringLiteral("pics"), QStringLiteral("-o"), target}, environment);
  EXPECT_EQ(cli.finish(), GetParam().status) << cli.err().toStdString();

  const QString entry = QDir::toNativeSeparators(QStringLiteral("pics/1.jpg\n"));
  // fromUtf8 turns a null pointer into a null string, so this line holds for the refused cases
  // too. The branch below tests the pointer itself.
  const QString written = QString::fromUtf8(GetParam().written);
  if (GetParam().written == nullptr) {
    // Refused before any entry was read.
    EXPECT_EQ(cli.out(), QString());
    const QString report = cli.err();
    // The report names the target as it was typed, then the cause. Exactly one line break means
    // one line: neither a usage text nor a second report follows.
    EXPECT_TRUE(report.startsWith(QStringLiteral("quirefold: cannot write \"%1\": ").arg(target)))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QString::fromUtf8(GetParam().reason))) << report.toStdString();
    EXPECT_EQ(report.count(QLatin1Char('\n')), 1) << report.toStdString();
  } else if (written == QStringLiteral("-")) {
    // Taken as bytes, because decoding a PDF as UTF-8 would change its binary parts. Opening it
    // from exactly these bytes also shows that no log line got mixed into the document.
    const QByteArray pdf = cli.out_bytes();
    ASSERT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(200).toStdString();
    std::vector<double> heights;
    for (const QSizeF& size : page_sizes(open_pdf(pdf).get())) {
      heights.push_back(std::round(size.height()));
    }
    EXPECT_EQ(heights, (std::vector<double>{40}));
    // With standard output taken by the PDF, the log moves to standard error, and an ordinary
    // sentence replaces the closing line, there being no file to name.
    EXPECT_EQ(cli.err(), start_line + entry + QStringLiteral("The PDF went to standard output.\n"));
  } else {
    EXPECT_EQ(cli.err(), QString());
    EXPECT_EQ(cli.out(), start_line + entry + QStringLiteral("保存%1完毕！\n").arg(target));
    EXPECT_EQ(page_heights(cwd.file(written)), (std::vector<double>{40}));
  }
  GetParam().check(cwd);
  // The same names as before, in successful cases too: the results of the link cases land in
  // "real", and standard output leaves no file. The temporary folder must be empty again as well.
  EXPECT_EQ(cwd.names(), before);
  EXPECT_EQ(names_in(temporary), QStringList());
}

// For a case where the target leaves nothing behind to look at.
const auto nothing_more = [](const working_folder&) {};

// The cases differ in what already stands at the target: nothing, a special file, a folder, or a
// link to one of several things. Each refusal is paired with a look at the target afterwards,
// since a run that put a finished file in its place by renaming could replace even a device or a
// pipe.
INSTANTIATE_TEST_SUITE_P(
    targets, output_target_test,
    ::testing::Values(
        target_case{"standard_output", [](const working_folder&) { return QStringLiteral("-"); }, 0,
                    "-", "", nothing_more},
        target_case{"device_node",
                    [](const working_folder& cwd) {
                      // A character device of the test's own, with the numbers of /dev/null, so
                      // that a run that damaged it would not touch the system's. Making one needs
                      // privileges, and without them the case is skipped.
                      return make_device_like(cwd.file(QStringLiteral("device")),
                                              QStringLiteral("/dev/null"))
                                 ? QStringLiteral("device")
                                 : QString();
                    },
                    1, nullptr, "it is a device, not a regular file",
                    [](const working_folder& cwd) {
                      EXPECT_EQ(type_of(cwd.file(QStringLiteral("device"))),
                                std::filesystem::file_type::character);
                    }},
        target_case{"dev_null", [](const working_folder&) { return QStringLiteral("/dev/null"); },
                    1, nullptr, "it is a device, not a regular file",
                    [](const working_folder&) {
                      // The system's own node is looked at afterwards: a run with enough rights
                      // that renamed its file over the target would leave a regular file in its
                      // place.
                      EXPECT_EQ(type_of(QStringLiteral("/dev/null")),
                                std::filesystem::file_type::character);
                    }},
        target_case{"named_pipe",
                    [](const working_folder& cwd) {
                      // Opening a pipe for writing blocks until somebody reads from it. A run that
                      // tried would hang, and finish() would return -1 after a minute instead of
                      // the expected 1.
                      return make_fifo(cwd.file(QStringLiteral("pipe"))) ? QStringLiteral("pipe")
                                                                         : QString();
                    },
                    1, nullptr, "it is a named pipe (FIFO), not a regular file",
                    [](const working_folder& cwd) {
                      EXPECT_EQ(type_of(cwd.file(QStringLiteral("pipe"))),
                                std::filesystem::file_type::fifo);
                    }},
        target_case{"folder",
                    [](const working_folder& cwd) {
                      // The name looks like an output file but is a folder, and it holds a file so
                      // that its contents can be compared. A run that removed the folder to make
                      // room for its PDF would lose that file.
                      cwd.make_folder(QStringLiteral("book.pdf"));
                      write_bytes(cwd.file(QStringLiteral("book.pdf/kept")), "x");
                      return QStringLiteral("book.pdf");
                    },
                    1, nullptr, "it is a folder, not a regular file",
                    [](const working_folder& cwd) {
                      EXPECT_EQ(names_in(cwd.file(QStringLiteral("book.pdf"))),
                                QStringList{QStringLiteral("kept")});
                      EXPECT_EQ(read_bytes(cwd.file(QStringLiteral("book.pdf/kept"))), "x");
                    }},
        target_case{"link_to_a_regular_file",
                    [](const working_folder& cwd) {
                      // The earlier document has one page of 5 × 5, the run makes one 40 high, so
                      // the height proves that the file behind the link was replaced.
                      cwd.make_folder(QStringLiteral("real"));
                      write_bytes(cwd.file(QStringLiteral("real/book.pdf")), make_pdf({{5, 5}}));
                      return make_link(QStringLiteral("real/book.pdf"),
                                       cwd.file(QStringLiteral("book.pdf")))
                                 ? QStringLiteral("book.pdf")
                                 : QString();
                    },
                    0, "real/book.pdf", "",
                    [](const working_folder& cwd) {
                      // The link must still be a link, with its target as written, and "real" must
                      // hold that one file: no temporary file may stay in the folder where the PDF
                      // was put.
                      EXPECT_EQ(link_target(cwd.file(QStringLiteral("book.pdf"))),
                                QStringLiteral("real/book.pdf"));
                      EXPECT_EQ(names_in(cwd.file(QStringLiteral("real"))),
                                QStringList{QStringLiteral("book.pdf")});
                    }},
        // As a shell's > does: the file the link leads to is made.
        target_case{"dangling_link",
                    [](const working_folder& cwd) {
                      // "real" exists but is empty, so the link leads to a place where a file can
                      // be made. That is the difference from link_into_a_missing_folder, where the
                      // folder is absent as well and the run refuses.
                      cwd.make_folder(QStringLiteral("real"));
                      return make_link(QStringLiteral("real/book.pdf"),
                                       cwd.file(QStringLiteral("book.pdf")))
                                 ? QStringLiteral("book.pdf")
                                 : QString();
                    },
                    0, "real/book.pdf", "",
                    [](const working_folder& cwd) {
                      EXPECT_EQ(link_target(cwd.file(QStringLiteral("book.pdf"))),
                                QStringLiteral("real/book.pdf"));
                      EXPECT_EQ(names_in(cwd.file(QStringLiteral("real"))),
                                QStringList{QStringLiteral("book.pdf")});
                    }},
        target_case{"link_into_a_missing_folder",
                    [](const working_folder& cwd) {
                      // The expected reason speaks of the missing folder, not of the link: the
                      // user has to make "nowhere" to get any further.
                      return make_link(QStringLiteral("nowhere/book.pdf"),
                                       cwd.file(QStringLiteral("book.pdf")))
                                 ? QStringLiteral("book.pdf")
                                 : QString();
                    },
                    1, nullptr, "nowhere\" does not exist",
                    [](const working_folder& cwd) {
                      EXPECT_EQ(link_target(cwd.file(QStringLiteral("book.pdf"))),
                                QStringLiteral("nowhere/book.pdf"));
                    }},
        target_case{"link_to_a_folder",
                    [](const working_folder& cwd) {
                      // The link is followed before the kind of target is judged, so the reason is
                      // the same as for a plain folder. The folder behind it stays empty.
                      cwd.make_folder(QStringLiteral("real"));
                      return make_link(QStringLiteral("real"), cwd.file(QStringLiteral("book.pdf")))
                                 ? QStringLiteral("book.pdf")
                                 : QString();
                    },
                    1, nullptr, "it is a folder, not a regular file",
                    [](const working_folder& cwd) {
                      EXPECT_EQ(link_target(cwd.file(QStringLiteral("book.pdf"))),
                                QStringLiteral("real"));
                      EXPECT_EQ(names_in(cwd.file(QStringLiteral("real"))), QStringList());
                    }},
        target_case{
            "links_in_a_loop",
            [](const working_folder& cwd) {
              // a.pdf leads to b.pdf and b.pdf back to a.pdf, so following them has no end. Both
              // links must have been made, or the case is skipped.
              return make_link(QStringLiteral("b.pdf"), cwd.file(QStringLiteral("a.pdf"))) &&
                             make_link(QStringLiteral("a.pdf"), cwd.file(QStringLiteral("b.pdf")))
                         ? QStringLiteral("a.pdf")
                         : QString();
            },
            1, nullptr, "too many symbolic links",
            [](const working_folder& cwd) {
              EXPECT_EQ(link_target(cwd.file(QStringLiteral("a.pdf"))), QStringLiteral("b.pdf"));
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, a_failed_run_exits_1_reports_once_and_keeps_the_earlier_output) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  // Prepares a folder whose second entry fails and an earlier output, whose bytes are returned for
  // the comparison at the end.
  const QByteArray earlier = prepare_failing_run(pics, cwd.file(output));
  cli_process cli(cwd.path(), {QStringLiteral("pics")});
  EXPECT_EQ(cli.finish(), 1);
  const QString entry = QDir::toNativeSeparators(QStringLiteral("pics/%1\n"));
  // The line of 2.png is there although the entry fails, since an entry is logged before it is
  // bound. The closing line must be missing, which the exact comparison covers.
  EXPECT_EQ(cli.out(),
            start_line + entry.arg(QStringLiteral("1.jpg")) + entry.arg(QStringLiteral("2.png")));
  // The window's report of the same failure, word for word.
  const QStringList lines = cli.err().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << cli.err().toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("quirefold: "))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QDir::toNativeSeparators(QStringLiteral("pics/2.png"))))
      << lines[0].toStdString();
  // The same bytes as before, and no further file in the folder: a run that fails halfway leaves
  // neither a partial document nor its temporary file.
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
}

// A picture of a decoded kind, cut short: its decoder's own notes (libjxl
// prints where its input ends early) must not reach standard error, only
// the run's one-line report.
struct cut_picture_case {
  const char* name;
  const char* entry;
  const char* program;  // writes IN as OUT
  // "IN" and "OUT" stand for the paths, which are known only once the test has its folder. The
  // other arguments go to the encoder as they are.
  QStringList arguments;
};

class cut_picture_test : public ::testing::TestWithParam<cut_picture_case> {};

TEST_P(cut_picture_test, is_reported_in_one_line_alone) {
  const cut_picture_case& row = GetParam();
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  const QString source = cwd.file(QStringLiteral("source.png"));
  save_image(test_pattern(64, 48), source, "PNG");
  const QString whole = cwd.file(QString::fromLatin1(row.entry));
  QStringList arguments;
  // An argument is replaced only when it is exactly the placeholder, so options such as "-o" pass
  // through untouched.
  for (const QString& argument : row.arguments) {
    arguments << (argument == QLatin1String("IN")    ? source
                  : argument == QLatin1String("OUT") ? whole
                                                     : argument);
  }
  QProcess encoder;
  encoder.start(QString::fromLatin1(row.program), arguments);
  // An encoder that is not installed fails the case rather than skipping it: waitForFinished
  // returns false when the program could not be started. cjxl, heif-enc and cwebp are therefore
  // required to run these tests.
  ASSERT_TRUE(encoder.waitForFinished(60000) && encoder.exitCode() == 0)
      << row.program << ": " << encoder.readAllStandardError().toStdString();
  // The first three fifths are kept, 600 bytes of 1000 for example. The start still shows what
  // kind of file it is, so the entry reaches the decoder, which then runs out of data.
  const QByteArray bytes = read_bytes(whole);
  write_bytes(pics + QLatin1Char('/') + QString::fromLatin1(row.entry),
              bytes.left(bytes.size() * 3 / 5));
  QFile::remove(whole);
  QFile::remove(source);
  cli_process cli(cwd.path(), {QStringLiteral("pics")});
  EXPECT_EQ(cli.finish(), 1);
  const QStringList lines = cli.err().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // One line in all, so a note printed by a decoding library straight to standard error fails the
  // test, even when the tool's own report is right.
  ASSERT_EQ(lines.size(), 1) << cli.err().toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("quirefold: "))) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QString::fromLatin1(row.entry))) << lines[0].toStdString();
}

// JPEG XL appears twice because distance 0 codes without loss and distance 1 with loss, two ways
// through the decoder that may run out of input differently.
INSTANTIATE_TEST_SUITE_P(
    kinds, cut_picture_test,
    ::testing::Values(cut_picture_case{"jpeg_xl", "1.jxl", "cjxl", {"IN", "OUT", "-d", "0"}},
                      cut_picture_case{"jpeg_xl_lossy", "1.jxl", "cjxl", {"IN", "OUT", "-d", "1"}},
                      cut_picture_case{"heic", "1.heic", "heif-enc", {"IN", "-o", "OUT"}},
                      cut_picture_case{"webp", "1.webp", "cwebp", {"-quiet", "IN", "-o", "OUT"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The start line is out before the folder is found to be empty, so this counts as a failed run
// with status 1 and not as a wrong command line. The report names the folder as it was typed.
TEST(command_line, an_empty_folder_exits_1_and_keeps_the_earlier_output) {
  working_folder cwd;
  cwd.make_folder(QStringLiteral("pics"));
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  cli_process cli(cwd.path(), {QStringLiteral("pics")});
  EXPECT_EQ(cli.finish(), 1);
  EXPECT_EQ(cli.out(), start_line);
  EXPECT_EQ(cli.err(), QStringLiteral("quirefold: the folder pics has no entries\n"));
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), output}));
}

// Command lines that are refused before a run starts. They exit with 2, which lets a script tell
// them from a run that failed with 1.
struct usage_case {
  const char* name;
  QStringList arguments;
  const char* reason;  // a part of the first line on standard error
};

class usage_error_test : public ::testing::TestWithParam<usage_case> {};

TEST_P(usage_error_test, exits_2_with_a_short_usage_and_writes_nothing) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  // The file for the case folder_is_a_file; it is there in the other cases too, and the list of
  // names at the end counts on it.
  write_bytes(cwd.file(QStringLiteral("plain_file")), "x");
  cli_process cli(cwd.path(), GetParam().arguments);
  EXPECT_EQ(cli.finish(), 2);
  // Standard output stays empty, not even the start line: a script that reads it does not take a
  // usage text for a result.
  EXPECT_EQ(cli.out(), QString());
  EXPECT_TRUE(cli.err().startsWith(QStringLiteral("quirefold: ")) &&
              cli.err().contains(QString::fromUtf8(GetParam().reason)))
      << cli.err().toStdString();
  EXPECT_TRUE(cli.err().contains(QStringLiteral("\nUsage: quirefold [OPTION]... [FOLDER]\n")))
      << cli.err().toStdString();
  // The usage must show the plain program name; the path the test started the binary by would be
  // of no use to a reader.
  EXPECT_FALSE(cli.err().contains(QStringLiteral(QUIREFOLD_APP))) << cli.err().toStdString();
  EXPECT_EQ(cwd.names(), (QStringList{QStringLiteral("pics"), QStringLiteral("plain_file")}));
}

// The case with the language klingon expects the text to name /usr/share/tesseract-ocr/5/tessdata
// with chi_sim, chi_sim_vert and eng in this order. A machine with its language files elsewhere,
// or with another language sorted among these, fails it.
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
        usage_case{"folder_is_missing", {QStringLiteral("nowhere")}, "is not a folder"},
        // Before anything is read, naming the languages there are.
        usage_case{"ocr_language_not_installed",
                   {QStringLiteral("pics"), QStringLiteral("--ocr=eng+klingon")},
                   "--ocr: the language klingon is not installed; installed in "
                   "/usr/share/tesseract-ocr/5/tessdata: chi_sim, chi_sim_vert, eng"},
        usage_case{"ocr_language_with_a_path",
                   {QStringLiteral("pics"), QStringLiteral("--ocr=../eng")},
                   "the language ../eng is not installed"},
        usage_case{"ocr_twice",
                   {QStringLiteral("pics"), QStringLiteral("--ocr"), QStringLiteral("--ocr=eng")},
                   "--ocr given more than once"}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected text is put together from the version that the build passes in, so a new version
// needs no change here. The exact comparison also rules out further lines.
TEST(command_line, version_comes_from_the_project) {
  working_folder cwd;
  cli_process cli(cwd.path(), {QStringLiteral("--version")});
  EXPECT_EQ(cli.finish(), 0);
  EXPECT_EQ(cli.out(), QStringLiteral("quirefold " QUIREFOLD_PROJECT_VERSION "\n"));
}

struct help_case {
  const char* name;
  QStringList arguments;
};

class help_test : public ::testing::TestWithParam<help_case> {};

// Named as a user types it, not by the path it was started by; every help
// option it takes prints the same help.
TEST_P(help_test, names_the_program_the_folder_the_output_option_and_the_exit_statuses) {
  working_folder cwd;
  cli_process cli(cwd.path(), GetParam().arguments);
  // Asking for help is no error: the status is 0 and the text goes to standard output, where it
  // can be piped, while a usage error writes its short usage to standard error.
  EXPECT_EQ(cli.finish(), 0);
  const QString help = cli.out();
  EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: quirefold [-o FILE] "))) << help.toStdString();
  EXPECT_FALSE(help.contains(QStringLiteral(QUIREFOLD_APP))) << help.toStdString();
  for (const char* part :
       {"FOLDER", "-o, --output <FILE>", "vellumjoin..pdf", "standard output", "Exit status"}) {
    EXPECT_TRUE(help.contains(QString::fromUtf8(part))) << part;
  }
  // Only what works is offered.
  EXPECT_FALSE(help.contains(QStringLiteral("--help-all"))) << help.toStdString();
  EXPECT_EQ(cli.err(), QString());
  // The folder was empty at the start and stays so, which shows that asking for help does not
  // start a run.
  EXPECT_EQ(cwd.names(), QStringList());
}

// In help_with_a_folder no "pics" exists. Without --help the same command line would be refused
// with status 2, so the case shows that the help comes before the check of the folder.
INSTANTIATE_TEST_SUITE_P(options, help_test,
                         ::testing::Values(help_case{"help", {QStringLiteral("--help")}},
                                           help_case{"h", {QStringLiteral("-h")}},
                                           help_case{"help_all", {QStringLiteral("--help-all")}},
                                           help_case{
                                               "help_with_a_folder",
                                               {QStringLiteral("pics"), QStringLiteral("--help")}}),
                         [](const auto& info) { return std::string(info.param.name); });

// `signal` is the number the tool must end by and `send` is how the signal gets there; the two
// have to agree. `options` are added after the folder and are empty unless a case gives them.
struct stop_case {
  const char* name;
  int signal;
  std::function<void(QProcess&)> send;
  QStringList options = {};
};

class stop_test : public ::testing::TestWithParam<stop_case> {};

// Stopped mid-run, the tool ends by the signal that stopped it (so that a
// calling shell stops too) and leaves the folder as it was.
TEST_P(stop_test, leaves_the_earlier_output_and_no_other_file) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  // Enough small entries that the run is far from done at the first line.
  write_pages(pics, {{QStringLiteral("1.jpg"), 20}});
  // Copies of one small file are quick to make, and 2000 of them keep the run busy for long enough
  // to be stopped in the middle. The first entry is the one whose line is waited for below.
  for (int i = 2; i <= 2000; ++i) {
    ASSERT_TRUE(
        QFile::copy(pics + QStringLiteral("/1.jpg"), pics + QStringLiteral("/%1.jpg").arg(i)));
  }
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  const QStringList before = cwd.names();

  cli_process cli(cwd.path(), QStringList{QStringLiteral("pics")} + GetParam().options);
  const QString first = start_line + QDir::toNativeSeparators(QStringLiteral("pics/1.jpg\n"));
  // out() takes in what has arrived, and waitForReadyRead waits for more, up to 20 seconds a time.
  // It returns false on a timeout or when the process ends, so the loop does not spin for ever;
  // the ASSERT after it tells the two outcomes apart.
  while (!cli.out().startsWith(first) && cli.process().waitForReadyRead(20000)) {
  }
  ASSERT_TRUE(cli.out().startsWith(first)) << cli.out().left(200).toStdString();
  GetParam().send(cli.process());
  // Waited for directly, not through finish(), which would turn the expected end by a signal into
  // -1 and lose the signal's number.
  ASSERT_TRUE(cli.process().waitForFinished(20000));
  // Guards the test itself: if the machine was fast enough to finish the run first, the checks
  // below would not be about a stopped run.
  ASSERT_FALSE(cli.out().contains(closing_line)) << "the run ended before it could be stopped";

  // On Unix QProcess reports an end by a signal as a crash, with the signal's number as the exit
  // code: 2 for SIGINT, 15 for SIGTERM. A tool that caught the signal and left with a status of
  // its own would show NormalExit here.
  EXPECT_EQ(cli.process().exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(cli.process().exitCode(), GetParam().signal);
  // The report shows that the tool handled the signal before ending by it. The two checks after
  // this one show the effect: the earlier output has its old bytes, and no temporary file is left.
  EXPECT_TRUE(cli.err().contains(QStringLiteral("quirefold: stopped on request")))
      << cli.err().toStdString();
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
  EXPECT_EQ(cwd.names(), before);
}

// terminate() sends SIGTERM on Unix; the interrupt has no such method in QProcess and goes by
// process id. An ASSERT in one of these lambdas returns from the lambda alone, so the test goes on
// to its own wait.
INSTANTIATE_TEST_SUITE_P(
    stop_signals, stop_test,
    ::testing::Values(
        stop_case{"ctrl_c", SIGINT,
                  [](QProcess& process) { ASSERT_TRUE(send_interrupt(process.processId())); }},
        stop_case{"terminate", SIGTERM, [](QProcess& process) { process.terminate(); }},
        // The recognizers on the other cores stop too.
        stop_case{"ctrl_c_while_recognising",
                  SIGINT,
                  [](QProcess& process) { ASSERT_TRUE(send_interrupt(process.processId())); },
                  {QStringLiteral("--ocr=eng")}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing

namespace quirefold::testing {
namespace {

// Started without arguments where no window can be shown, the tool says so
// and ends with status 1, not by a signal.
struct no_display_case {
  // `display` has three meanings over the cases: null leaves DISPLAY unset, and a value names a
  // display that need not exist. `expected` has to appear in the tool's own report or in that of
  // Qt.
  const char* name;
  const char* display;  // nullptr: not set
  const char* language;
  const char* expected;  // in what it writes
};

class no_display_test : public ::testing::TestWithParam<no_display_case> {};

TEST_P(no_display_test, ends_with_status_1_and_names_the_way_out) {
  working_folder cwd;
  QProcessEnvironment environment;
  // Both variables are set because LC_ALL overrides LANG. If one were inherited from the machine
  // that runs the tests, the language of the report would depend on it.
  environment.insert(QStringLiteral("LANG"), QString::fromLatin1(GetParam().language));
  environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(GetParam().language));
  if (GetParam().display != nullptr) {
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(GetParam().display));
  }
  // No arguments at all, which asks for the window. The status 1 also proves that the tool did not
  // abort, since an end by a signal would make finish() return -1.
  cli_process app(cwd.path(), {}, environment);
  EXPECT_EQ(app.finish(), 1) << app.err().toStdString();
  EXPECT_TRUE(app.err().contains(QString::fromUtf8(GetParam().expected)))
      << app.err().toStdString();
  // The way out is the command line form of the tool, accepted here in either language; which
  // language it must be is checked through `expected` where that matters.
  EXPECT_TRUE(app.err().contains(QStringLiteral("quirefold FOLDER -o FILE")) ||
              app.err().contains(QStringLiteral("quirefold 文件夹 -o 文件")))
      << app.err().toStdString();
  EXPECT_EQ(cwd.names(), QStringList());
}

// ":4093" passes the check that a display is named and fails later, when Qt tries to connect. The
// case covers that later path, where Qt would by itself end the process with an abort.
INSTANTIATE_TEST_SUITE_P(
    starts, no_display_test,
    ::testing::Values(no_display_case{"unset", nullptr, "C.UTF-8", "DISPLAY is not set"},
                      no_display_case{"unset_chinese", nullptr, "zh_CN.UTF-8", "未设置 DISPLAY"},
                      // Named, but nothing answers there: Qt's own fatal error.
                      no_display_case{"unreachable", ":4093", "C.UTF-8", "DISPLAY"}),
    [](const auto& info) { return std::string(info.param.name); });

// The command line follows the locale: Chinese under zh_*, English
// otherwise; the panel's lines are the same in both.
struct locale_case {
  // `reason` is part of the report for an empty folder, in the words of that language.
  const char* name;
  const char* language;
  const char* reason;
};

class command_line_locale_test : public ::testing::TestWithParam<locale_case> {};

TEST_P(command_line_locale_test, reports_in_the_language_of_the_locale) {
  working_folder cwd;
  // An empty folder makes the shortest run that fails, and its report holds a translated sentence.
  // The start line on standard output is compared with the same constant in both languages.
  cwd.make_folder(QStringLiteral("empty"));
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("LANG"), QString::fromLatin1(GetParam().language));
  environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(GetParam().language));
  cli_process cli(cwd.path(), {QStringLiteral("empty")}, environment);
  EXPECT_EQ(cli.finish(), 1);
  EXPECT_EQ(cli.out(), start_line);
  EXPECT_TRUE(cli.err().contains(QString::fromUtf8(GetParam().reason))) << cli.err().toStdString();
}

INSTANTIATE_TEST_SUITE_P(locales, command_line_locale_test,
                         ::testing::Values(locale_case{"english", "C.UTF-8", "has no entries"},
                                           locale_case{"chinese", "zh_CN.UTF-8", "是空的"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing

namespace quirefold::testing {
namespace {

// -o may not name a picture the run binds, by any path: refused before
// anything is read, and every file stays as it was.
struct entry_target_case {
  // `entry` is the name inside "pics" that the report must give, which need not resemble the value
  // of -o: for the link book.pdf it is 1.png.
  const char* name;
  // Makes the target in the working folder (beside "pics") and returns the
  // -o value; empty where this system cannot make it.
  std::function<QString(const working_folder&)> make;
  const char* entry;  // the entry named in the report, in "pics"
};

class entry_target_test : public ::testing::TestWithParam<entry_target_case> {};

TEST_P(entry_target_test, is_refused_with_status_2_and_nothing_changes) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.png"), 10}, {QStringLiteral("2.jpg"), 20}});
  const QString target = GetParam().make(cwd);
  if (target.isEmpty()) {
    GTEST_SKIP() << "the link cannot be made here";
  }
  // Taken after the target was made, so that the link or second name counts as part of the folder.
  // The bytes of both pictures are read at the same point.
  const QStringList names = cwd.names();
  const QByteArray first = read_bytes(pics + QStringLiteral("/1.png"));
  const QByteArray second = read_bytes(pics + QStringLiteral("/2.jpg"));
  cli_process cli(cwd.path(), {QStringLiteral("pics"), QStringLiteral("-o"), target});
  // Status 2 with nothing on standard output: the clash is found while the command line is
  // checked, before the start line, and not when the finished PDF is about to be put in place.
  EXPECT_EQ(cli.finish(), 2);
  EXPECT_EQ(cli.out(), QString());
  // The target is quoted as typed and the entry by its path through the folder, so the user sees
  // which two names mean one file.
  EXPECT_TRUE(cli.err().startsWith(
      QStringLiteral("quirefold: the output \"%1\" is the entry \"%2\"")
          .arg(target, QStringLiteral("pics/") + QString::fromLatin1(GetParam().entry))))
      << cli.err().toStdString();
  EXPECT_EQ(read_bytes(pics + QStringLiteral("/1.png")), first);
  EXPECT_EQ(read_bytes(pics + QStringLiteral("/2.jpg")), second);
  EXPECT_EQ(cwd.names(), names);
}

// The five targets reach an entry in different ways: by its own path, by a longer spelling,
// through a link, by a second name, and from the entry's side. Comparing the paths as text would
// find the first of them alone.
INSTANTIATE_TEST_SUITE_P(
    targets, entry_target_test,
    ::testing::Values(
        entry_target_case{"the_entry_itself",
                          [](const working_folder&) { return QStringLiteral("pics/1.png"); },
                          "1.png"},
        entry_target_case{
            "by_another_path",
            [](const working_folder&) { return QStringLiteral("./pics/../pics/2.jpg"); }, "2.jpg"},
        entry_target_case{"a_link_to_the_entry",
                          [](const working_folder& cwd) {
                            return make_link(QStringLiteral("pics/1.png"),
                                             cwd.file(QStringLiteral("book.pdf")))
                                       ? QStringLiteral("book.pdf")
                                       : QString();
                          },
                          "1.png"},
        entry_target_case{
            "a_second_name_of_the_entry",
            [](const working_folder& cwd) {
              // A hard link has a path of its own and nothing to follow, so resolving links does
              // not reveal it. The two names can be matched by the identity of the file they
              // share.
              std::error_code error;
              std::filesystem::create_hard_link(
                  QFileInfo(cwd.file(QStringLiteral("pics/2.jpg"))).filesystemFilePath(),
                  QFileInfo(cwd.file(QStringLiteral("other.pdf"))).filesystemFilePath(), error);
              return error ? QString() : QStringLiteral("other.pdf");
            },
            "2.jpg"},
        // An entry that is a link to the target: the run would replace what
        // that entry shows.
        entry_target_case{"an_entry_linked_to_the_target",
                          [](const working_folder& cwd) {
                            // Here the target is a plain file outside "pics" and the entry 3.pdf
                            // is the link. Its target "../book.pdf" is resolved from inside
                            // "pics", which leads back to the working folder.
                            write_bytes(cwd.file(QStringLiteral("book.pdf")), make_pdf({{5, 5}}));
                            return make_link(QStringLiteral("../book.pdf"),
                                             cwd.file(QStringLiteral("pics/3.pdf")))
                                       ? QStringLiteral("book.pdf")
                                       : QString();
                          },
                          "3.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

// The PDF a run writes into the folder it binds is that run's own: the
// next run replaces it instead of failing on its name. Any other file
// whose name is not a number still fails the run.
struct own_output_case {
  // The tool is started in `working_directory`, while `written` is relative to the test's folder,
  // so the same file may be spelled differently in the two. In the third case
  // "../pics/./book.pdf", seen from "pics", is pics/book.pdf.
  const char* name;
  const char* working_directory;  // relative to the test's folder
  QStringList arguments;
  const char* written;  // relative to the test's folder
};

class own_output_test : public ::testing::TestWithParam<own_output_case> {};

TEST_P(own_output_test, is_replaced_by_the_next_run_and_not_bound) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("2.jpg"), 20}});
  const QString where = cwd.file(QString::fromLatin1(GetParam().working_directory));
  // The first run writes into the folder it binds; the second finds that PDF among the entries and
  // is the one under test.
  for (int run = 1; run <= 2; ++run) {
    cli_process cli(where, GetParam().arguments);
    ASSERT_EQ(cli.finish(), 0) << "run " << run << ": " << cli.err().toStdString();
    // Four lines: the start line, one for each of the two pictures, and the closing line. A fifth
    // would mean that the earlier output was taken for an entry, and the page heights would then
    // have a third value.
    EXPECT_EQ(cli.out().count(QLatin1Char('\n')), 4) << cli.out().toStdString();
    EXPECT_EQ(page_heights(cwd.file(QString::fromLatin1(GetParam().written))),
              (std::vector<double>{10, 20}));
  }
  EXPECT_EQ(names_in(pics).size(), 3);  // the pictures and the one output

  // Beside a PDF that this run does not write, the folder fails as before.
  write_bytes(pics + QStringLiteral("/notes.pdf"), make_pdf({{5, 5}}));
  // The same command line a third time. The exception covers the file this run writes and no
  // other, so notes.pdf, whose name is no page number, makes the run fail and is named.
  cli_process cli(where, GetParam().arguments);
  EXPECT_EQ(cli.finish(), 1);
  EXPECT_TRUE(cli.err().contains(QStringLiteral("notes.pdf"))) << cli.err().toStdString();
}

// The cases put the output into the folder by its default name, by an option, and by a roundabout
// path, so recognising it by the text of its path would not be enough.
INSTANTIATE_TEST_SUITE_P(
    runs, own_output_test,
    ::testing::Values(
        own_output_case{
            "default_output_in_the_folder", "pics", {QStringLiteral(".")}, "pics/vellumjoin..pdf"},
        own_output_case{
            "output_option_into_the_folder",
            ".",
            {QStringLiteral("pics"), QStringLiteral("-o"), QStringLiteral("pics/book.pdf")},
            "pics/book.pdf"},
        own_output_case{
            "output_by_another_path_into_the_folder",
            "pics",
            {QStringLiteral("."), QStringLiteral("-o"), QStringLiteral("../pics/./book.pdf")},
            "pics/book.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, standard_output_on_a_terminal_is_refused) {
  working_folder cwd;
  write_pages(cwd.make_folder(QStringLiteral("pics")), {{QStringLiteral("1.jpg"), 10}});
  QByteArray shown;
  // The tool runs on a pseudo-terminal, where both of its output streams arrive together in
  // `shown`. A return of -1 means that no such terminal could be set up, not that the tool failed.
  const int status =
      run_on_terminal(cwd.path(), QStringLiteral(QUIREFOLD_APP),
                      {QStringLiteral("pics"), QStringLiteral("-o"), QStringLiteral("-")}, &shown);
  if (status == -1) {
    GTEST_SKIP() << "script(1) cannot run the tool on a terminal here";
  }
  // Refused as a wrong command line, before any of the PDF is written: binary data would garble
  // the terminal. The list of names shows that it was not put into a file instead.
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(shown.contains("is a terminal here: redirect it")) << shown.toStdString();
  EXPECT_FALSE(shown.contains("%PDF")) << shown.left(200).toStdString();
  EXPECT_EQ(cwd.names(), QStringList{QStringLiteral("pics")});
}

// With --ocr alone, the default languages; on a terminal, a line on
// standard error tells how far recognition is.
TEST(command_line, ocr_shows_its_progress_on_a_terminal) {
  working_folder cwd;
  // Two pages, so that the progress line has a total to count towards; its last state must read 2
  // of 2. What follows the comma is compared just as far as "0:", since the time taken varies.
  write_pages(cwd.make_folder(QStringLiteral("pics")),
              {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("2.jpg"), 20}});
  QByteArray shown;
  const int status = run_on_terminal(cwd.path(), QStringLiteral(QUIREFOLD_APP),
                                     {QStringLiteral("pics"), QStringLiteral("--ocr")}, &shown);
  if (status == -1) {
    GTEST_SKIP() << "script(1) cannot run the tool on a terminal here";
  }
  EXPECT_EQ(status, 0) << shown.toStdString();
  EXPECT_TRUE(shown.contains("Recognising text: 2 of 2 pages, 0:")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("pics/2.jpg")) << shown.toStdString();
  // Each line goes by as many spaces as it took columns: no more, which
  // would wrap onto a line below and leave it blank.
  static const QRegularExpression shown_then_cleared(
      QStringLiteral("(Recognising text:[^\\r\\n]*)\\r( *)\\r"));
  int cleared = 0;
  for (const QRegularExpressionMatch& line :
       shown_then_cleared.globalMatch(QString::fromUtf8(shown))) {
    // Compared in columns, not characters, because a wide character takes two columns on a
    // terminal. Fewer blanks would leave the end of the old line standing.
    EXPECT_EQ(line.capturedLength(2), terminal_columns(line.captured(1)))
        << line.captured(1).toStdString();
    ++cleared;
  }
  // Without this, a change of the line's form would leave the loop above with nothing to check,
  // and the test would pass all the same.
  EXPECT_GT(cleared, 0) << shown.toStdString();
  // GlyphLessFont is the font that Tesseract uses for the invisible text of a PDF, so its name in
  // the file shows that the recognised text was put in, not just that progress was shown.
  EXPECT_TRUE(read_bytes(cwd.file(output)).contains("/GlyphLessFont"));

  // Elsewhere no such line is written: with -o -, standard error carries
  // the panel's lines alone, standard output the PDF with its layers.
  cli_process piped(cwd.path(), {QStringLiteral("pics"), QStringLiteral("--ocr"),
                                 QStringLiteral("-o"), QStringLiteral("-")});
  EXPECT_EQ(piped.finish(), 0);
  EXPECT_FALSE(piped.err().contains(QStringLiteral("Recognising"))) << piped.err().toStdString();
  EXPECT_TRUE(piped.err().contains(QStringLiteral("pics/2.jpg\n"))) << piped.err().toStdString();
  EXPECT_TRUE(piped.out_bytes().startsWith("%PDF"));
  // One text layer for each of the two pages. The bytes are counted in the raw output, so this
  // relies on the name standing there uncompressed.
  EXPECT_EQ(piped.out_bytes().count("/TextLayer"), 2);
}

// Every option that --help offers is in the manual page.
TEST(command_line, the_manual_page_has_every_option_of_the_help) {
  working_folder cwd;
  cli_process cli(cwd.path(), {QStringLiteral("--help")});
  ASSERT_EQ(cli.finish(), 0);
  const QString manual = QString::fromUtf8(read_bytes(QStringLiteral(QUIREFOLD_MANUAL_PAGE)));
  ASSERT_FALSE(manual.isEmpty());
  // An option counts when a space or a comma stands before it, so "-o, --output" gives both names.
  // A hyphen inside a word, as in "sub-folder", has a letter before it and does not match.
  const QRegularExpression option(QStringLiteral("(?<=[ ,])(--?[a-z][a-z-]*)"));
  QStringList offered;
  for (const QRegularExpressionMatch& match : option.globalMatch(cli.out())) {
    offered << match.captured(1);
  }
  // Makes sure that the pattern still finds options in the help; with an empty list the loop below
  // would check nothing.
  ASSERT_TRUE(offered.contains(QStringLiteral("--bookmarks"))) << offered.join(u' ').toStdString();
  for (const QString& name : offered) {
    // As roff writes it: every hyphen escaped.
    const QString written = QString(name).replace(u'-', QStringLiteral("\\-"));
    // In the page "--page-size" stands as "\-\-page\-size", so that is the text searched for. It
    // is a plain search: a name that is the start of a longer one is found inside that one too.
    EXPECT_TRUE(manual.contains(written)) << name.toStdString() << " is not in the manual page";
  }
}

// For the causes users meet most, the report under a Chinese locale says
// what happened in Chinese; the system's or MuPDF's own words may follow.
struct cause_case {
  // `prepare` sets up one fault. It fills `disk` when the fault lies with the disk to write to,
  // and the test then runs the tool from there; otherwise the pointer stays null.
  const char* name;
  // Prepares "pics" (which holds 1.jpg) or the working folder; false where
  // this system cannot make the fault.
  std::function<bool(const working_folder&, std::unique_ptr<small_file_system>&)> prepare;
  const char* sentence;   // in the report
  bool before_any_entry;  // the panel shows the start line alone
};

class common_cause_test : public ::testing::TestWithParam<cause_case> {};

TEST_P(common_cause_test, leads_the_chinese_report_in_its_own_words) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  // Declared after `cwd` and so destroyed before it: the file system is mounted inside that folder
  // and has to go first.
  std::unique_ptr<small_file_system> disk;
  if (!GetParam().prepare(cwd, disk)) {
    GTEST_SKIP() << "the fault cannot be made here (mounting needs root)";
  }
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
  // With a small disk the tool starts on it, so that its output goes there by default, while the
  // pictures stay in the ordinary folder. They are therefore named by an absolute path.
  const QString where = disk ? cwd.file(QStringLiteral("disk")) : cwd.path();
  cli_process cli(where, {cwd.file(QStringLiteral("pics"))}, environment);
  EXPECT_EQ(cli.finish(), 1);
  EXPECT_TRUE(cli.err().contains(QString::fromUtf8(GetParam().sentence)))
      << cli.err().toStdString();
  // Tells a fault found while the output is prepared from one found on the way: with the first,
  // the start line stands alone and no entry was read for nothing.
  if (GetParam().before_any_entry) {
    EXPECT_EQ(cli.out(), start_line);
  }
}

// Mounts a file system of the given size on the folder "disk". False when the mount failed, which
// makes the test skip; the pointer is set even then, but the test returns before using it.
bool small_disk(const working_folder& cwd, std::unique_ptr<small_file_system>& disk,
                const char* size) {
  disk = std::make_unique<small_file_system>(cwd.make_folder(QStringLiteral("disk")),
                                             QString::fromLatin1(size));
  return disk->mounted();
}

// The causes cover the two sides of a run. The first three damage an entry and are found when that
// entry is read; the last two concern the disk, one found before the first entry and one after.
INSTANTIATE_TEST_SUITE_P(
    causes, common_cause_test,
    ::testing::Values(cause_case{"empty_file",
                                 [](const working_folder& cwd, auto&) {
                                   write_bytes(cwd.file(QStringLiteral("pics/2.png")),
                                               QByteArray());
                                   return true;
                                 },
                                 "pics/2.png”：文件是空的（0 字节）", false},
                      cause_case{"cut_off_pdf",
                                 [](const working_folder& cwd, auto&) {
                                   // Cut off inside its page tree.
                                   write_bytes(
                                       cwd.file(QStringLiteral("pics/2.pdf")),
                                       "%PDF-1.7\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
                                       "2 0 obj <</Type/Pages/Count 1/Kids[3 0 R");
                                   return true;
                                 },
                                 "文件已损坏或不完整", false},
                      // Our own reader's reason, not MuPDF's, in Chinese too.
                      cause_case{"damaged_png",
                                 [](const working_folder& cwd, auto&) {
                                   // A grey picture of 10 × 4 at 8 bits: a row is one filter byte
                                   // and 10 samples, so four rows make 4 × 11 = 44 zero bytes.
                                   QByteArray png = make_png(10, 4, 8, 0, QByteArray(4 * 11, '\0'));
                                   // The signature takes 8 bytes and the header chunk 25, then the
                                   // length and type of the data chunk 8 more, so its data starts
                                   // at 41 and byte 45 lies inside. Turning one bit there leaves
                                   // the chunks readable and makes the stored checksum wrong,
                                   // which is the fault the report must name.
                                   png[45] = char(png[45] ^ 1);  // inside the IDAT data
                                   write_bytes(cwd.file(QStringLiteral("pics/2.png")), png);
                                   return true;
                                 },
                                 "pics/2.png”：PNG 图片已损坏：数据块“IDAT”的校验和不对", false},
                      cause_case{"read_only_disk",
                                 [](const working_folder& cwd, auto& disk) {
                                   // Mounted writable first and then switched, so both steps have
                                   // to work. The size does not matter in this case.
                                   return small_disk(cwd, disk, "64k") && disk->make_read_only();
                                 },
                                 "磁盘是只读的", true},
                      cause_case{"full_disk",
                                 [](const working_folder& cwd, auto& disk) {
                                   // Noise hardly compresses, so a picture of 300 pixels a side is
                                   // far larger than the 8 kB of the disk. It lies in "pics",
                                   // outside that disk, so saving it works, and the space runs out
                                   // when the tool writes the PDF.
                                   if (!small_disk(cwd, disk, "8k")) {
                                     return false;
                                   }
                                   save_image(noise_image(300),
                                              cwd.file(QStringLiteral("pics/2.png")), "PNG");
                                   return true;
                                 },
                                 "磁盘已满", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing

namespace quirefold::testing {
namespace {

// A4 in points, and a picture of 4 × 3 and one of 3 × 4 on it with 10 mm
// (28.346 pt) margins, each page turned to its picture: 538.583 pt of the
// area's height, 718.110 pt wide, centred.
constexpr double a4_width = 595.276;
// The two sides are kept as portrait; the test of a landscape page passes them the other way
// round.
constexpr double a4_height = 841.890;
// Made from two corners, not from a corner and a size: the right edge is 61.890 + 718.110 =
// 780.000 and the bottom 28.346 + 538.583 = 566.929. The second rectangle is the first with its
// axes exchanged.
const QRectF landscape_on_a4(QPointF(61.890, 28.346), QPointF(780.000, 566.929));
const QRectF portrait_on_a4(QPointF(28.346, 61.890), QPointF(566.929, 780.000));

// How far a page's side or a picture's edge may be from the one worked out
// by hand, in points.
constexpr double layout_tolerance = 0.5;

// The four edges are compared one by one, so that a failure tells which edge is off and by how
// much; `where` adds the page.
void expect_rect_near(const QRectF& got, const QRectF& expected, const std::string& where) {
  EXPECT_NEAR(got.left(), expected.left(), layout_tolerance) << where;
  EXPECT_NEAR(got.top(), expected.top(), layout_tolerance) << where;
  EXPECT_NEAR(got.right(), expected.right(), layout_tolerance) << where;
  EXPECT_NEAR(got.bottom(), expected.bottom(), layout_tolerance) << where;
}

void expect_size_near(const QSizeF& got, double width, double height, const std::string& where) {
  EXPECT_NEAR(got.width(), width, layout_tolerance) << where;
  EXPECT_NEAR(got.height(), height, layout_tolerance) << where;
}

// A landscape JPEG (1.jpg) and a portrait PNG (2.png), 40 × 30 and 30 × 40
// pixels at 72 dpi.
void write_two_pictures(const QString& pics) {
  struct picture {
    const char* name;
    int width;
    int height;
    const char* format;
  };
  for (const picture& made : {picture{"1.jpg", 40, 30, "JPEG"}, picture{"2.png", 30, 40, "PNG"}}) {
    QImage image = test_pattern(made.width, made.height);
    // 72 dots per inch are 72 / 0.0254 = 2834.6 dots per metre, rounded to 2835 because QImage
    // takes whole numbers. At this resolution a pixel is about a point, so the pictures measure 40
    // × 30 and 30 × 40 pt.
    image.setDotsPerMeterX(2835);  // 72 dpi
    image.setDotsPerMeterY(2835);
    save_image(image, pics + QLatin1Char('/') + QLatin1String(made.name), made.format);
  }
}

// Wrong values of the layout options. `arguments` follow the folder, which is valid in these
// cases, so the refusal can come from nothing but the option.
struct layout_usage_case {
  const char* name;
  QStringList arguments;  // after the folder
  const char* reason;     // a part of the first line, naming the option
};

class layout_usage_error_test : public ::testing::TestWithParam<layout_usage_case> {};

TEST_P(layout_usage_error_test, exits_2_naming_the_option_and_writes_nothing) {
  working_folder cwd;
  write_two_pictures(cwd.make_folder(QStringLiteral("pics")));
  const QStringList before = cwd.names();
  cli_process cli(cwd.path(), QStringList{QStringLiteral("pics")} + GetParam().arguments);
  EXPECT_EQ(cli.finish(), 2);
  EXPECT_EQ(cli.out(), QString());
  const QString report = cli.err();
  // The reason is looked for in the first line alone. The usage below it lists options too, so a
  // search through the whole text could succeed without the right report.
  EXPECT_TRUE(report.startsWith(QStringLiteral("quirefold: ")) &&
              report.section(u'\n', 0, 0).contains(QString::fromUtf8(GetParam().reason)))
      << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("\nUsage: quirefold [OPTION]... [FOLDER]\n")))
      << report.toStdString();
  EXPECT_EQ(cwd.names(), before);
}

// margin_filling_the_page sits on the boundary: twice 105 mm is 210 mm, the full width of A4, so
// nothing is left for the picture. The other values fail by themselves, whatever the page is.
INSTANTIATE_TEST_SUITE_P(
    values, layout_usage_error_test,
    ::testing::Values(
        layout_usage_case{"unknown_size",
                          {QStringLiteral("--page-size"), QStringLiteral("A7")},
                          "--page-size: \"A7\" is not a page size"},
        layout_usage_case{"size_without_unit",
                          {QStringLiteral("--page-size"), QStringLiteral("210x297")},
                          "--page-size: \"210x297\" is not a page size"},
        layout_usage_case{"size_of_zero",
                          {QStringLiteral("--page-size"), QStringLiteral("0x297mm")},
                          "--page-size: \"0x297mm\" is not a page size"},
        layout_usage_case{"size_too_small",
                          {QStringLiteral("--page-size"), QStringLiteral("2x2pt")},
                          "--page-size: \"2x2pt\" is 2 × 2 pt"},
        layout_usage_case{"size_without_value", {QStringLiteral("--page-size")}, "page-size"},
        layout_usage_case{"orientation",
                          {QStringLiteral("--orientation"), QStringLiteral("sideways")},
                          "--orientation: \"sideways\" is none of portrait, landscape, auto"},
        layout_usage_case{"fit",
                          {QStringLiteral("--fit"), QStringLiteral("cover")},
                          "--fit: \"cover\" is none of"},
        layout_usage_case{"margin_without_unit",
                          {QStringLiteral("--margin"), QStringLiteral("10")},
                          "--margin: \"10\" is not a length"},
        layout_usage_case{"negative_margin",
                          {QStringLiteral("--margin"), QStringLiteral("-1mm")},
                          "--margin: \"-1mm\" is not a length"},
        layout_usage_case{"margin_filling_the_page",
                          {QStringLiteral("--page-size"), QStringLiteral("a4"),
                           QStringLiteral("--margin"), QStringLiteral("105mm")},
                          "--margin: \"105mm\" on every side leaves no room"},
        layout_usage_case{"dpi_of_zero",
                          {QStringLiteral("--dpi"), QStringLiteral("0")},
                          "--dpi: \"0\" is not a resolution"},
        layout_usage_case{"dpi_garbage",
                          {QStringLiteral("--dpi"), QStringLiteral("300dpi")},
                          "--dpi: \"300dpi\" is not a resolution"},
        layout_usage_case{"max_dpi_of_zero",
                          {QStringLiteral("--max-dpi"), QStringLiteral("0")},
                          "--max-dpi: \"0\" is not a resolution"},
        layout_usage_case{"max_dpi_garbage",
                          {QStringLiteral("--max-dpi"), QStringLiteral("high")},
                          "--max-dpi: \"high\" is not a resolution"},
        layout_usage_case{"jpeg_quality_of_zero",
                          {QStringLiteral("--jpeg-quality"), QStringLiteral("0")},
                          "--jpeg-quality: \"0\" is not a JPEG quality"},
        layout_usage_case{"jpeg_quality_over_100",
                          {QStringLiteral("--jpeg-quality"), QStringLiteral("101")},
                          "--jpeg-quality: \"101\" is not a JPEG quality"},
        layout_usage_case{"jpeg_quality_twice",
                          {QStringLiteral("--jpeg-quality"), QStringLiteral("50"),
                           QStringLiteral("--jpeg-quality=60")},
                          "--jpeg-quality given more than once"},
        layout_usage_case{
            "size_twice",
            {QStringLiteral("--page-size"), QStringLiteral("A4"), QStringLiteral("--page-size=A5")},
            "--page-size given more than once"},
        layout_usage_case{"title_twice",
                          {QStringLiteral("--title"), QStringLiteral("a"),
                           QStringLiteral("--title"), QStringLiteral("b")},
                          "--title given more than once"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, page_size_margin_and_auto_orientation_place_each_picture) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_two_pictures(pics);
  cli_process cli(
      cwd.path(),
      {QStringLiteral("pics"), QStringLiteral("--page-size"), QStringLiteral("A4"),
       QStringLiteral("--margin"), QStringLiteral("10mm"), QStringLiteral("--orientation"),
       QStringLiteral("auto"), QStringLiteral("-o"), QStringLiteral("book.pdf")});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  const pdf_owner pdf = open_pdf_file(cwd.file(QStringLiteral("book.pdf")));
  const std::vector<QSizeF> sizes = page_sizes(pdf.get());
  ASSERT_EQ(sizes.size(), 2u);
  // The page of the first picture is turned, so the long side of A4 is its width; the second page
  // stands upright. Both come from the one option "auto", decided page by page.
  expect_size_near(sizes[0], a4_height, a4_width, "the landscape picture's page");
  expect_size_near(sizes[1], a4_width, a4_height, "the portrait picture's page");
  for (int page = 0; page < 2; ++page) {
    const std::vector<QRectF> images = image_rects(pdf.get(), page);
    ASSERT_EQ(images.size(), 1u) << page;
    expect_rect_near(images[0], page == 0 ? landscape_on_a4 : portrait_on_a4,
                     "page " + std::to_string(page + 1));
  }
  // The JPEG is carried as its file is.
  bool carried = false;
  // `raw` is the image's data as stored in the PDF. If it equals the bytes of 1.jpg, the file was
  // taken over without decoding, and placing it on a larger page cost no quality. The PNG does not
  // match, so one hit among the images is enough.
  for (const pdf_image& image : pdf_images(pdf.get())) {
    carried = carried || image.raw == read_bytes(pics + QStringLiteral("/1.jpg"));
  }
  EXPECT_TRUE(carried);
}

// The content stream of every page of `doc`, and its images' data.
std::vector<QByteArray> pages_and_images(pdf_document* doc) {
  // Gathers the parts that make up what a page shows, for a comparison of two documents that may
  // differ elsewhere, in their title for example. The contents come first, in page order, then the
  // data of the images.
  std::vector<QByteArray> parts;
  const int count = mupdf_call([&](fz_context* ctx) { return pdf_count_pages(ctx, doc); });
  for (int number = 0; number < count; ++number) {
    // The lambda returns the buffer that MuPDF allocated, and the owner around the call releases
    // it at the end of the pass. The bytes are copied into `parts` before that.
    const buffer_owner contents(mupdf_call([&](fz_context* ctx) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, number);
      return pdf_load_stream(ctx, pdf_dict_get(ctx, page, PDF_NAME(Contents)));
    }));
    parts.emplace_back(reinterpret_cast<const char*>(contents->data), qsizetype(contents->len));
  }
  for (const pdf_image& image : pdf_images(doc)) {
    parts.push_back(image.raw);
  }
  return parts;
}

// Without options the command line makes what the window makes, but for
// its title, the folder's name: "--title ''" leaves that out too.
TEST(command_line, without_layout_options_makes_the_windows_pages) {
  // Stays alive over both runs of the comparison, so that the document made here and the one made
  // by the tool carry the same date. Without it the files could differ by the second in which they
  // were written.
  const fixed_output_time dated;
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_two_pictures(pics);
  write_bytes(pics + QStringLiteral("/3.pdf"), make_pdf({{100, 50}}));
  const QString window = cwd.file(QStringLiteral("window.pdf"));
  // The engine is called directly in the test's own process, with a callback that drops the log.
  // The file it makes is the measure for what the command line writes.
  bind_folder(pics, window, [](const QString&) {});

  cli_process untitled(cwd.path(), {QStringLiteral("pics"), QStringLiteral("--title"), QString(),
                                    QStringLiteral("-o"), QStringLiteral("untitled.pdf")});
  ASSERT_EQ(untitled.finish(), 0) << untitled.err().toStdString();
  // Compared byte for byte, but as a plain condition, so that a failure does not print two whole
  // PDFs.
  EXPECT_TRUE(read_bytes(cwd.file(QStringLiteral("untitled.pdf"))) == read_bytes(window));

  // With the title left at its default the bytes cannot be equal, so the parts are compared
  // instead: the page sizes, the contents and the images. After that the title itself has to be in
  // this file and missing from the other.
  cli_process titled(cwd.path(),
                     {QStringLiteral("pics"), QStringLiteral("-o"), QStringLiteral("titled.pdf")});
  ASSERT_EQ(titled.finish(), 0) << titled.err().toStdString();
  const pdf_owner expected = open_pdf_file(window);
  const pdf_owner got = open_pdf_file(cwd.file(QStringLiteral("titled.pdf")));
  EXPECT_EQ(page_sizes(got.get()), page_sizes(expected.get()));
  EXPECT_EQ(pages_and_images(got.get()), pages_and_images(expected.get()));
  const QByteArray bytes = read_bytes(cwd.file(QStringLiteral("titled.pdf")));
  EXPECT_TRUE(bytes.contains("/Title(pics)")) << bytes.left(2000).toStdString();
  EXPECT_FALSE(read_bytes(window).contains("/Title"));
}

// What pdfinfo says the title of `pdf` is; empty where it is not installed.
QString pdfinfo_title(const QString& pdf) {
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf});
  // waitForStarted is false when the program does not exist, which gives the empty result that the
  // caller takes as a reason to skip.
  if (!info.waitForStarted(60000)) {
    return {};
  }
  EXPECT_TRUE(info.waitForFinished(60000));
  for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n')) {
    if (line.startsWith(QStringLiteral("Title:"))) {
      // Six characters make up "Title:"; the blanks that pdfinfo puts after it to line up its
      // columns go with trimmed().
      return line.mid(6).trimmed();
    }
  }
  // Not empty, so that a PDF without a title fails the comparison rather than looking like a
  // missing program.
  return QStringLiteral("(no title)");
}

// `working_directory` matters because the title comes from the folder: the case that passes "."
// runs inside the folder whose name is expected.
struct title_case {
  const char* name;
  const char* working_directory;  // below the test's folder, which holds 第一卷/
  QStringList arguments;
  const char* title;  // UTF-8
};

class title_test : public ::testing::TestWithParam<title_case> {};

TEST_P(title_test, is_the_folders_name_or_the_one_given_as_readers_show_it) {
  working_folder cwd;
  write_two_pictures(cwd.make_folder(QStringLiteral("第一卷")));
  // An absolute path, since the working directory changes between the cases. It hides the constant
  // of the same name, the default output, within this test.
  const QString output = cwd.file(QStringLiteral("book.pdf"));
  cli_process cli(cwd.file(QString::fromUtf8(GetParam().working_directory)),
                  GetParam().arguments + QStringList{QStringLiteral("-o"), output});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  const QString expected = QString::fromUtf8(GetParam().title);
  const pdf_owner pdf = open_pdf_file(output);
  // Read twice, first by MuPDF, which decodes the stored string to UTF-8 whatever its encoding in
  // the PDF, then by pdfinfo below. Where that program is missing the test ends as skipped, but
  // this first check has been made by then.
  const QString title = QString::fromUtf8(mupdf_call([&](fz_context* ctx) {
    return pdf_to_text_string(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf.get()), "Info/Title"));
  }));
  EXPECT_EQ(title, expected);
  const QString shown = pdfinfo_title(output);
  if (shown.isEmpty()) {
    GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  }
  EXPECT_EQ(shown, expected);
}

// A trailing slash, a leading "./" and a lone "." leave no usable last component when the path is
// simply cut at its slashes; the expected title is the folder's real name in each of them.
INSTANTIATE_TEST_SUITE_P(
    titles, title_test,
    ::testing::Values(
        title_case{"folder_name", ".", {QStringLiteral("第一卷")}, "第一卷"},
        title_case{"folder_name_after_a_slash", ".", {QStringLiteral("./第一卷/")}, "第一卷"},
        // "." is the working directory, by its own name.
        title_case{"working_directory", "第一卷", {QStringLiteral(".")}, "第一卷"},
        title_case{
            "given_in_ascii",
            ".",
            {QStringLiteral("第一卷"), QStringLiteral("--title"), QStringLiteral("Volume 1")},
            "Volume 1"},
        title_case{"given_in_chinese",
                   ".",
                   {QStringLiteral("第一卷"), QStringLiteral("--title=第一卷：山水 (1998)")},
                   "第一卷：山水 (1998)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(command_line, layout_options_combine_with_bookmarks_lossless_and_output) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_two_pictures(pics);
  const QImage image = test_pattern(40, 30, QImage::Format_RGB888);
  uint8_t* webp = nullptr;
  // The encoder hands over a buffer that has to be released with WebPFree once the file is
  // written. Quality 80 makes a lossy picture, so keeping its decoded pixels exactly is something
  // the tool has to be told by --lossless.
  const size_t size =
      WebPEncodeRGB(image.constBits(), 40, 30, int(image.bytesPerLine()), 80, &webp);
  write_bytes(pics + QStringLiteral("/3.webp"),
              QByteArray(reinterpret_cast<const char*>(webp), qsizetype(size)));
  WebPFree(webp);
  cli_process cli(cwd.path(),
                  {QStringLiteral("pics"), QStringLiteral("--page-size"), QStringLiteral("letter"),
                   QStringLiteral("--fit"), QStringLiteral("exact"), QStringLiteral("--bookmarks"),
                   QStringLiteral("--lossless"), QStringLiteral("-o"), QStringLiteral("-")});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  // The document comes from standard output as bytes, which also shows that the log went
  // elsewhere.
  const pdf_owner pdf = open_pdf(cli.out_bytes());
  const std::vector<QSizeF> sizes = page_sizes(pdf.get());
  ASSERT_EQ(sizes.size(), 3u);
  for (int page = 0; page < 3; ++page) {
    const std::string where = "page " + std::to_string(page + 1);
    // Letter, 8.5 × 11 in, and every picture stretched to it.
    expect_size_near(sizes[size_t(page)], 612, 792, where);
    const std::vector<QRectF> images = image_rects(pdf.get(), page);
    ASSERT_EQ(images.size(), 1u) << where;
    expect_rect_near(images[0], QRectF(0, 0, 612, 792), where);
  }
  const std::vector<pdf_image> images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[2].filter, "FlateDecode");  // the WebP, kept exactly
  // Follows the `next` links on the top level, where each picture has its bookmark, hence three.
  // The outline belongs to the caller and is dropped in the same call that loaded it.
  const int marks = mupdf_call([&](fz_context* ctx) {
    fz_outline* outline = fz_load_outline(ctx, &pdf->super);
    int count = 0;
    for (fz_outline* item = outline; item != nullptr; item = item->next) {
      ++count;
    }
    fz_drop_outline(ctx, outline);
    return count;
  });
  EXPECT_EQ(marks, 3);
}

TEST(command_line, the_help_offers_the_layout_options) {
  working_folder cwd;
  cli_process cli(cwd.path(), {QStringLiteral("--help")});
  ASSERT_EQ(cli.finish(), 0);
  // As one line, whatever the width it is wrapped to.
  const QString help = cli.out().simplified();
  for (const char* option :
       {"--page-size <SIZE>", "--orientation <portrait|landscape|auto>",
        "--fit <into|fill|exact|shrink|enlarge>", "--margin <LENGTH>", "--dpi <N>", "--max-dpi <N>",
        "--jpeg-quality <Q>", "--title <TEXT>", "No effect without --page-size"}) {
    EXPECT_TRUE(help.contains(QString::fromUtf8(option))) << option << "\n" << help.toStdString();
  }
}

// A folder of chapters for the runs below: 1.jpg, 2/ (1.jpg, 10.jpg,
// 2.jpg), 3.jpg.
void write_chapters(const QString& pics) {
  // The heights encode the expected order: 50 for the first page, 61, 62 and 70 inside the
  // chapter, 80 for the last. Read in order of number they rise, so a wrong place of the chapter
  // or of a page in it shows at once.
  write_pages(pics, {{QStringLiteral("1.jpg"), 50}, {QStringLiteral("3.jpg"), 80}});
  QDir(pics).mkdir(QStringLiteral("2"));
  write_pages(pics + QStringLiteral("/2"), {{QStringLiteral("1.jpg"), 61},
                                            {QStringLiteral("10.jpg"), 70},
                                            {QStringLiteral("2.jpg"), 62}});
}

TEST(command_line, chapters_bind_sub_folders_in_their_place_with_their_bookmarks) {
  working_folder cwd;
  write_chapters(cwd.make_folder(QStringLiteral("pics")));
  cli_process cli(cwd.path(), {QStringLiteral("pics"), QStringLiteral("--chapters"),
                               QStringLiteral("--bookmarks"), QStringLiteral("-o"),
                               QStringLiteral("book.pdf")});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  // The lines expected follow the order of the pages: the chapter stands between 1.jpg and 3.jpg
  // because its own name is 2, and inside it 2.jpg comes before 10.jpg.
  QString lines = start_line;
  for (const char* entry :
       {"pics/1.jpg", "pics/2/1.jpg", "pics/2/2.jpg", "pics/2/10.jpg", "pics/3.jpg"}) {
    lines += QDir::toNativeSeparators(QString::fromLatin1(entry)) + u'\n';
  }
  EXPECT_EQ(cli.out(), lines + QStringLiteral("保存book.pdf完毕！\n"));
  EXPECT_EQ(cli.err(), QString());
  const QString book = cwd.file(QStringLiteral("book.pdf"));
  EXPECT_EQ(page_heights(book), (std::vector<double>{50, 61, 62, 70, 80}));
  const pdf_owner pdf = open_pdf_file(book);
  // In these lines a leading dot marks a bookmark one level down, and the number after the arrow
  // is the page, counted from 0. The chapter's own bookmark points to page 1, the same page as its
  // first picture.
  EXPECT_EQ(outline_lines(pdf.get()),
            (std::vector<std::string>{"1.jpg->0", "2->1", ".1.jpg->1", ".2.jpg->2", ".10.jpg->3",
                                      "3.jpg->4"}));
}

TEST(command_line, without_chapters_a_sub_folder_fails_the_run_naming_it) {
  working_folder cwd;
  write_chapters(cwd.make_folder(QStringLiteral("pics")));
  cli_process cli(cwd.path(), {QStringLiteral("pics"), QStringLiteral("--bookmarks")});
  EXPECT_EQ(cli.finish(), 1);
  const QString folder = QDir::toNativeSeparators(QStringLiteral("pics/2"));
  // The sub-folder is reported in its turn, by its path, as an entry of the wrong kind. The list
  // of names at the end shows that the pages before it did not end up in an output.
  EXPECT_TRUE(cli.err().contains(
      QStringLiteral("entry \"%1\": it is a folder, not an image or document").arg(folder)))
      << cli.err().toStdString();
  EXPECT_EQ(cwd.names(), QStringList{QStringLiteral("pics")});
}

TEST(command_line, chapters_refuse_an_empty_chapter_and_leave_the_output_as_it_was) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_chapters(pics);
  // An empty fourth chapter after three good entries. The run must fail as a whole and not pass
  // over it, so a chapter that failed to copy is not missed without notice.
  QDir(pics).mkdir(QStringLiteral("4"));
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(cwd.file(output), earlier);
  cli_process cli(cwd.path(), {QStringLiteral("pics"), QStringLiteral("--chapters")});
  EXPECT_EQ(cli.finish(), 1);
  EXPECT_TRUE(cli.err().contains(QStringLiteral("the folder %1 has no entries")
                                     .arg(QDir::toNativeSeparators(QStringLiteral("pics/4")))))
      << cli.err().toStdString();
  EXPECT_EQ(read_bytes(cwd.file(output)), earlier);
}

TEST(command_line, the_help_offers_chapters) {
  working_folder cwd;
  cli_process cli(cwd.path(), {QStringLiteral("--help")});
  ASSERT_EQ(cli.finish(), 0);
  const QString help = cli.out().simplified();
  EXPECT_TRUE(
      help.contains(QStringLiteral("--chapters Bind each sub-folder of FOLDER as a chapter")))
      << help.toStdString();
}

// A phone's folder as it comes: names with letters before their numbers,
// a video and its edits beside a photo, and what macOS and Windows leave.
// Heights 10, 20, 30 in name order; modified in another order.
QString phone_folder(const working_folder& cwd) {
  const QString phone = cwd.make_folder(QStringLiteral("phone"));
  write_pages(phone, {{QStringLiteral("IMG_0010.jpg"), 30},
                      {QStringLiteral("IMG_0001.jpg"), 10},
                      {QStringLiteral("img_0002.JPG"), 20}});
  // A minimal QuickTime header of 20 bytes: the length 0x14 = 20, "ftyp", the brand "qt  ", four
  // bytes of version and the brand again. The size is given because the text holds zeros. It is
  // split after \x14 since the "f" of "ftyp" would otherwise be read as another hex digit.
  write_bytes(phone + QStringLiteral("/IMG_0005.MOV"), QByteArray("\0\0\0\x14"
                                                                  "ftypqt  \0\0\0\0qt  ",
                                                                  20));
  write_bytes(phone + QStringLiteral("/IMG_0005.AAE"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>adjustmentFormatIdentifier</key><string>com.apple.photo</string>"
              "</dict></plist>\n");
  write_bytes(phone + QStringLiteral("/.DS_Store"), "hidden");
  write_bytes(phone + QStringLiteral("/Thumbs.db"), "thumbnails");
  // The pictures get the times 12:01, 12:02 and 12:03 in the order of the list, so by time the
  // order is IMG_0010, img_0002, IMG_0001, which is 30, 20, 10 in heights and the reverse of the
  // order by name.
  const QDateTime noon(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
  int seconds = 0;
  for (const char* name : {"IMG_0010.jpg", "img_0002.JPG", "IMG_0001.jpg"}) {
    QFile file(phone + u'/' + QLatin1String(name));
    // setFileTime works on an open file, and the file must not be emptied on the way, hence
    // ReadWrite.
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(noon.addSecs(seconds += 60), QFileDevice::FileModificationTime));
  }
  return phone;
}

struct order_case {
  const char* name;
  QStringList arguments;  // after the folder
  std::vector<double> heights;
};

// GoogleTest prints the parameter of a failed case; with this it shows the name of the row instead
// of its raw bytes.
std::ostream& operator<<(std::ostream& out, const order_case& row) { return out << row.name; }

class order_test : public ::testing::TestWithParam<order_case> {};

// The folder binds as it comes; what is no picture is named as left out,
// what file managers hide is left out without a word.
TEST_P(order_test, binds_a_phone_folder_as_it_comes) {
  working_folder cwd;
  phone_folder(cwd);
  cli_process cli(cwd.path(), QStringList{QStringLiteral("phone")} + GetParam().arguments);
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  EXPECT_EQ(page_heights(cwd.file(output)), GetParam().heights);
  const QString out = cli.out();
  // The message names the file and why it was left out. For the .AAE file the start of the line is
  // checked alone, so its reason may be worded freely.
  EXPECT_TRUE(out.contains(
      QStringLiteral("Skipped phone/IMG_0005.MOV: a video, not a picture or a document\n")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("Skipped phone/IMG_0005.AAE: "))) << out.toStdString();
  EXPECT_FALSE(out.contains(QStringLiteral("DS_Store")) || out.contains(QStringLiteral("Thumbs")))
      << out.toStdString();
  EXPECT_EQ(cli.err(), QString());
}

// The heights stand for the files: 10 is IMG_0001, 20 img_0002 and 30 IMG_0010. Order by name
// ignores case, or img_0002.JPG would come last and give 10, 30, 20. "NAME" in capitals shows the
// same for the value of the option, and --reverse may stand before or after --order.
INSTANTIATE_TEST_SUITE_P(
    orders, order_test,
    ::testing::Values(
        order_case{"name", {QStringLiteral("--order"), QStringLiteral("name")}, {10, 20, 30}},
        order_case{"name_reversed",
                   {QStringLiteral("--order=NAME"), QStringLiteral("--reverse")},
                   {30, 20, 10}},
        order_case{
            "modified", {QStringLiteral("--order"), QStringLiteral("modified")}, {30, 20, 10}},
        order_case{
            "modified_reversed",
            {QStringLiteral("--reverse"), QStringLiteral("--order"), QStringLiteral("modified")},
            {10, 20, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without --order the numbered rule stands: every name at fault, with what
// is wrong with it, and the way out, in the user's words only.
TEST(command_line, the_numbered_rule_names_every_name_at_fault_and_the_way_out) {
  working_folder cwd;
  phone_folder(cwd);
  cli_process cli(cwd.path(), {QStringLiteral("phone")});
  EXPECT_EQ(cli.finish(), 1);
  const QString err = cli.err();
  // The seven are the three pictures, the video, its .AAE file, .DS_Store and Thumbs.db. Hidden
  // files count as well here, since without --order nothing is left out, and they get a reason of
  // their own.
  for (const char* part :
       {"7 entries have names that are not page numbers",
        "\"phone/IMG_0001.jpg\": it has letters before its number",
        "\"phone/.DS_Store\": it is a hidden file that macOS leaves",
        "\"phone/Thumbs.db\": it is a hidden file that Windows leaves", "add --order name."}) {
    EXPECT_TRUE(err.contains(QString::fromUtf8(part))) << part << "\n" << err.toStdString();
  }
  // "create_pdf" is the name under which the window reports its command; it would mean nothing to
  // somebody at the command line.
  EXPECT_FALSE(err.contains(QStringLiteral("create_pdf"))) << err.toStdString();
  EXPECT_EQ(cwd.names(), QStringList{QStringLiteral("phone")});

  QProcessEnvironment chinese;
  chinese.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
  chinese.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
  // The same folder again, under a Chinese locale. The number of names must be the same 7, and the
  // advice still spells the option as it has to be typed.
  cli_process zh(cwd.path(), {QStringLiteral("phone")}, chinese);
  EXPECT_EQ(zh.finish(), 1);
  EXPECT_TRUE(zh.err().startsWith(QStringLiteral("quirefold: 有 7 个文件")))
      << zh.err().toStdString();
  EXPECT_TRUE(zh.err().contains(QStringLiteral("请加上 --order name。"))) << zh.err().toStdString();
}

// A damaged picture is no junk: binding by name still stops at it, naming
// it, and keeps the earlier output.
TEST(command_line, a_cut_heic_still_stops_a_run_by_name) {
  working_folder cwd;
  const QString phone = phone_folder(cwd);
  // A file type box of 0x18 = 24 bytes that says HEIC, then the start of a box "meta" that claims
  // 0x40 = 64 bytes, of which 8 are there: 24 + 8 = 32. The kind is recognised and the contents
  // are missing, so the file is damaged, not foreign. The text is split after \x18 because "f" is
  // a hex digit.
  write_bytes(phone + QStringLiteral("/IMG_0003.HEIC"),
              QByteArray("\0\0\0\x18"
                         "ftypheic\0\0\0\0mif1heic\0\0\0\x40meta",
                         32));
  // Any bytes will do for the earlier output, since it is compared and not opened.
  write_bytes(cwd.file(output), "earlier");
  cli_process cli(cwd.path(),
                  {QStringLiteral("phone"), QStringLiteral("--order"), QStringLiteral("name")});
  EXPECT_EQ(cli.finish(), 1);
  EXPECT_TRUE(cli.err().contains(QStringLiteral("phone/IMG_0003.HEIC"))) << cli.err().toStdString();
  EXPECT_EQ(read_bytes(cwd.file(output)), QByteArray("earlier"));
}

// Chapters named as a comic's are: 第1话/, 第2话/, 第10话/.
TEST(command_line, chapters_of_any_name_bind_by_name) {
  working_folder cwd;
  const QString comic = cwd.make_folder(QStringLiteral("comic"));
  int height = 10;
  for (const char* chapter : {"第1话", "第2话", "第10话"}) {
    const QString folder = cwd.make_folder(QStringLiteral("comic/") + QString::fromUtf8(chapter));
    // The pages get 11 and 12 in the first chapter, 21 and 22 in the second, 31 and 32 in the
    // tenth. The rising list at the end needs p2 before p10 and 第2话 before 第10话; by characters
    // both pairs would be the other way round.
    write_pages(folder,
                {{QStringLiteral("p2.jpg"), height + 1}, {QStringLiteral("p10.jpg"), height + 2}});
    height += 10;
  }
  cli_process cli(cwd.path(),
                  {QStringLiteral("comic"), QStringLiteral("--chapters"), QStringLiteral("--order"),
                   QStringLiteral("name"), QStringLiteral("--bookmarks")});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  EXPECT_EQ(page_heights(cwd.file(output)), (std::vector<double>{11, 12, 21, 22, 31, 32}));
}

// `input` goes to standard input in every case and is empty where the list is a file. Which of
// `heights` and `error` counts depends on `status`; the other is left empty or null.
struct files_from_case {
  const char* name;
  QStringList arguments;
  QByteArray input;  // on standard input
  int status;
  std::vector<double> heights;  // when bound
  const char* error;            // a part of standard error, when refused
};

std::ostream& operator<<(std::ostream& out, const files_from_case& row) { return out << row.name; }

class files_from_test : public ::testing::TestWithParam<files_from_case> {};

TEST_P(files_from_test, binds_exactly_the_list_or_refuses_it_before_reading) {
  working_folder cwd;
  phone_folder(cwd);
  // The list mixes the line ends CR LF and LF, has an empty line, which is passed over, and names
  // IMG_0010.jpg twice. The expected pages are therefore 30, 10, 30.
  write_bytes(cwd.file(QStringLiteral("list.txt")),
              "phone/IMG_0010.jpg\r\nphone/IMG_0001.jpg\n\nphone/IMG_0010.jpg\n");
  cli_process cli(cwd.path(), GetParam().arguments);
  cli.process().write(GetParam().input);
  // Closing the channel gives the tool the end of its input. With it open, a run that reads its
  // list from "-" would wait for more, and finish() would give up after a minute.
  cli.process().closeWriteChannel();
  ASSERT_EQ(cli.finish(), GetParam().status) << cli.err().toStdString();
  if (GetParam().status == 0) {
    EXPECT_EQ(page_heights(cwd.file(output)), GetParam().heights);
    return;
  }
  EXPECT_TRUE(cli.err().contains(QString::fromUtf8(GetParam().error))) << cli.err().toStdString();
  // A refused list leaves no default output, even where its first path was good, as in
  // a_missing_path.
  EXPECT_FALSE(QFileInfo::exists(cwd.file(output)));
}

// In standard_input_with_nuls the length is given because the text holds zeros: each path has 18
// characters and a zero, which makes 2 × 19 = 38. A refusal names the place in the list as well,
// counted from 1, so the second line of a_missing_path is entry 2.
INSTANTIATE_TEST_SUITE_P(
    lists, files_from_test,
    ::testing::Values(
        // Duplicates bound twice, as listed; a CR LF is a line end.
        files_from_case{"a_file",
                        {QStringLiteral("--files-from"), QStringLiteral("list.txt")},
                        {},
                        0,
                        {30, 10, 30},
                        nullptr},
        files_from_case{"standard_input_with_nuls",
                        {QStringLiteral("--null"), QStringLiteral("--files-from=-")},
                        QByteArray("phone/img_0002.JPG\0phone/IMG_0001.jpg\0", 38),
                        0,
                        {20, 10},
                        nullptr},
        files_from_case{"a_missing_path",
                        {QStringLiteral("--files-from"), QStringLiteral("-")},
                        "phone/IMG_0001.jpg\nphone/IMG_0003.jpg\n",
                        2,
                        {},
                        "--files-from: \"phone/IMG_0003.jpg\" (entry 2 of standard input): it "
                        "does not exist"},
        files_from_case{"a_folder",
                        {QStringLiteral("--files-from"), QStringLiteral("-")},
                        "phone\n",
                        2,
                        {},
                        "it is a folder, not a file"},
        files_from_case{"an_empty_list",
                        {QStringLiteral("--files-from"), QStringLiteral("-")},
                        "\n",
                        2,
                        {},
                        "standard input lists no file"},
        files_from_case{"no_list",
                        {QStringLiteral("--files-from"), QStringLiteral("none.txt")},
                        {},
                        2,
                        {},
                        "--files-from: cannot read none.txt"},
        files_from_case{
            "and_a_folder",
            {QStringLiteral("--files-from"), QStringLiteral("list.txt"), QStringLiteral("phone")},
            {},
            2,
            {},
            "give one or the other"},
        files_from_case{"null_alone",
                        {QStringLiteral("--null"), QStringLiteral("phone")},
                        {},
                        2,
                        {},
                        "--null is for --files-from"},
        files_from_case{"the_output_listed",
                        {QStringLiteral("--files-from"), QStringLiteral("list.txt"),
                         QStringLiteral("-o"), QStringLiteral("phone/IMG_0001.jpg")},
                        {},
                        2,
                        {},
                        "the PDF would replace it"},
        files_from_case{"an_order_unknown",
                        {QStringLiteral("--order=size"), QStringLiteral("phone")},
                        {},
                        2,
                        {},
                        "--order: \"size\" is none of number, name, taken, modified"}),
    [](const auto& info) { return std::string(info.param.name); });

// A manga: read right to left, the cover alone, its author and keywords
// in Chinese, each chapter's pages labelled by it; as qpdf, poppler and
// MuPDF read them.
TEST(command_line, a_book_opens_as_asked_and_says_who_wrote_it) {
  working_folder cwd;
  // Two chapters, one with two pages and one with a single page, then a loose picture. That is
  // enough to see a prefix change, a count start again and a page without a chapter.
  const QString book = cwd.make_folder(QStringLiteral("book"));
  cwd.make_folder(QStringLiteral("book/1"));
  cwd.make_folder(QStringLiteral("book/2"));
  write_pages(book + QStringLiteral("/1"),
              {{QStringLiteral("1.jpg"), 10}, {QStringLiteral("2.jpg"), 20}});
  write_pages(book + QStringLiteral("/2"), {{QStringLiteral("1.jpg"), 30}});
  write_pages(book, {{QStringLiteral("3.jpg"), 40}});
  cli_process cli(cwd.path(), {QStringLiteral("book"), QStringLiteral("--chapters"),
                               QStringLiteral("--page-labels"), QStringLiteral("--direction=rtl"),
                               QStringLiteral("--page-layout"), QStringLiteral("two-page-cover"),
                               QStringLiteral("--author"), QStringLiteral("张三"),
                               QStringLiteral("--subject"), QStringLiteral("A & <B>"),
                               QStringLiteral("--keywords"), QStringLiteral("manga, 第一卷")});
  ASSERT_EQ(cli.finish(), 0) << cli.err().toStdString();
  const QString pdf = cwd.file(output);

  const QString info = QString::fromUtf8(run_program(QStringLiteral("pdfinfo"), {pdf}));
  // The blanks are those of pdfinfo's own columns, so the comparison depends on its layout. The
  // title was not given and is the folder's name.
  for (const char* line : {"Title:           book", "Author:          张三",
                           "Subject:         A & <B>", "Keywords:        manga, 第一卷"}) {
    EXPECT_TRUE(info.contains(QString::fromUtf8(line))) << line << "\n" << info.toStdString();
  }
  const QString xmp =
      QString::fromUtf8(run_program(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf}));
  // The same facts a second time, from the XMP metadata. It is XML, so the "&" and "<" of the
  // subject must be escaped there, while the line above shows them plain.
  for (const char* part : {"<dc:creator><rdf:Seq><rdf:li>张三</rdf:li>", "A &amp; &lt;B&gt;",
                           "<pdf:Keywords>manga, 第一卷</pdf:Keywords>", ">book</rdf:li>"}) {
    EXPECT_TRUE(xmp.contains(QString::fromUtf8(part))) << part << "\n" << xmp.toStdString();
  }
  const QString pages = QString::fromUtf8(
      run_program(QStringLiteral("qpdf"),
                  {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"), pdf}));
  QStringList labels;
  for (const QRegularExpressionMatch& match :
       QRegularExpression(QStringLiteral("\"/P\": \"u:([^\"]*)\"|\"/St\": ([0-9]+)"))
           .globalMatch(pages)) {
    // A match fills one of the two groups, the prefix or the number, and the other is empty, so
    // joining them gives whichever was found. The list thus holds prefixes and numbers in turn.
    labels << match.captured(1) + match.captured(2);
  }
  // The labels readers show: 1-1, 1-2, 2-1, then the fourth page as 4;
  // qpdf gives each page its prefix and number.
  EXPECT_EQ(labels, (QStringList{QStringLiteral("1-"), QStringLiteral("1"), QStringLiteral("1-"),
                                 QStringLiteral("2"), QStringLiteral("2-"), QStringLiteral("1"),
                                 QStringLiteral("4")}))
      << pages.toStdString();

  const pdf_owner doc = open_pdf_file(pdf);
  pdf_obj* const catalog = pdf::root(doc.get());
  // Reads a name from a dictionary as text. A missing key gives an empty string, which fails the
  // comparison without stopping the test.
  const auto name_at = [&](pdf_obj* dict, const char* key) {
    return QString::fromLatin1(mupdf_call(
        [&](fz_context* ctx) { return pdf_to_name(ctx, pdf_dict_gets(ctx, dict, key)); }));
  };
  // TwoPageRight puts odd pages on the right, so that the first page stands alone, as a cover
  // does. The direction is kept elsewhere, among the viewer's preferences, hence the second
  // lookup.
  EXPECT_EQ(name_at(catalog, "PageLayout"), QStringLiteral("TwoPageRight"));
  pdf_obj* const preferences =
      mupdf_call([&](fz_context* ctx) { return pdf_dict_gets(ctx, catalog, "ViewerPreferences"); });
  EXPECT_EQ(name_at(preferences, "Direction"), QStringLiteral("R2L"));
}

TEST(command_line, refuses_what_a_book_cannot_be) {
  working_folder cwd;
  const QString pics = cwd.make_folder(QStringLiteral("pics"));
  write_pages(pics, {{QStringLiteral("1.jpg"), 10}});
  // The rows cover an unknown value, an option that needs another one, and an option given twice.
  // The values allowed are part of the expected text, so a new one has to be added here as well.
  const struct {
    QStringList arguments;
    const char* error;
  } rows[] = {
      {{QStringLiteral("--direction"), QStringLiteral("up")},
       "--direction: \"up\" is none of ltr, rtl"},
      {{QStringLiteral("--page-layout=spread")},
       "--page-layout: \"spread\" is none of single, continuous, two-page, two-page-cover"},
      {{QStringLiteral("--page-labels")},
       "--page-labels labels the pages of chapters: add --chapters"},
      {{QStringLiteral("--author"), QStringLiteral("a"), QStringLiteral("--author"),
        QStringLiteral("b")},
       "--author given more than once"},
  };
  // The rows share one folder, because a refused command line leaves nothing behind that could
  // disturb the next. The list of names after the loop checks that for the rows together.
  for (const auto& row : rows) {
    cli_process cli(cwd.path(), QStringList{QStringLiteral("pics")} + row.arguments);
    EXPECT_EQ(cli.finish(), 2) << row.error;
    EXPECT_TRUE(cli.err().contains(QString::fromUtf8(row.error))) << cli.err().toStdString();
  }
  EXPECT_EQ(cwd.names(), QStringList{QStringLiteral("pics")});
}

}  // namespace
}  // namespace quirefold::testing
