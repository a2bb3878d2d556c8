#include "cli/command_line.h"

#include "assembly/base/command_report.h"
#include "assembly/base/interruption.h"
#include "assembly/base/language.h"
#include "assembly/page_order.h"
#include "assembly/pdf/pdf_save.h"
#include "assembly/pdf_assembly.h"
#include "cli/interrupt_signals.h"
#include "cli/layout_options.h"
#include "cli/ocr_options.h"
#include "cli/reduction_options.h"
#include "cli/terminal_line.h"
#include "platform/folder_listing.h"
#include "platform/language_data.h"
#include "platform/standard_output.h"
#include "platform/system_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <optional>
#include <utility>

namespace quirefold {

namespace {

constexpr int exit_run_failed = 1;
constexpr int exit_usage = 2;

// Whether `folder`, which is no folder to look at, may be one all the same,
// that the system refuses to list for a cause of its own.
bool listing_fails_beyond_the_name(const QString& folder) {
  std::error_code error;
  list_folder(folder, error);
  const system_cause cause = cause_of(error);
  return cause == system_cause::too_long || cause == system_cause::permission_denied;
}

// The name a user types, whatever path the tool was started by.
const QString program = QStringLiteral("quirefold");

// Lines go out at once, so that a caller sees each entry as it is added.
void print(FILE* stream, const QString& text) {
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
}

QString usage_line() {
  return QCoreApplication::translate("cli", "Usage: %1 [FOLDER [-o FILE]]").arg(program);
}

int usage_error(const QString& reason) {
  print(stderr, QCoreApplication::translate("cli", "%1: %2\n%3\nRun \"%1 --help\" for more.\n")
                    .arg(program, reason, usage_line()));
  return exit_usage;
}

// Qt's first line names the program by the path it was started by; ours
// names it as a user types it.
QString help_text(const QCommandLineParser& parser) {
  const QString text = parser.helpText();
  const qsizetype end = text.indexOf(u'\n');
  return usage_line() + (end < 0 ? QStringLiteral("\n") : text.mid(end));
}

// The folder's own name, as FOLDER names it made absolute ("." is the
// working directory's name); empty for a root, which has none.
QString folder_name(const QString& folder) {
  return QFileInfo(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())).fileName();
}

// Minutes and seconds, or hours too.
QString duration(qint64 milliseconds) {
  const qint64 seconds = milliseconds / 1000;
  return seconds >= 3600
             ? QStringLiteral("%1:%2:%3")
                   .arg(seconds / 3600)
                   .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(seconds % 60, 2, 10, QLatin1Char('0'))
             : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The run as the command line prints it: each line goes out at once. On
// a terminal, text recognition keeps one line on standard error up to
// date, taken away before each panel line and put back after it.
class printed_progress : public run_progress {
 public:
  printed_progress(FILE* panel, QString output) : panel_(panel), output_(std::move(output)) {}

  void started() override {
    clock_.start();
    print(panel_, run_start_text());
  }
  void adding(const QString& entry) override { panel_line(entry); }
  void recognised(int done, int expected) override {
    if (!standard_error_is_terminal()) {
      return;
    }
    const qint64 elapsed = clock_.elapsed();
    QString line = QCoreApplication::translate("cli", "Recognising text: %1 of %2 pages, %3")
                       .arg(done)
                       .arg(expected)
                       .arg(duration(elapsed));
    if (done > 0 && expected > done) {
      line += QCoreApplication::translate("cli", ", about %1 left")
                  .arg(duration(elapsed * (expected - done) / done));
    }
    status_ = line;
    show_status();
  }
  void finished() override {
    status_.clear();
    panel_line(run_closing_text(output_));
  }
  ~printed_progress() override {
    // A failed run's reason starts on a line of its own.
    if (line_.shown()) {
      print(stderr, QStringLiteral("\n"));
    }
  }

 private:
  void panel_line(const QString& text) {
    clear_status();
    print(panel_, text + u'\n');
    show_status();
  }
  void clear_status() {
    if (line_.shown()) {
      print(stderr, line_.clear());
    }
  }
  void show_status() {
    if (!status_.isEmpty()) {
      print(stderr, line_.show(status_, standard_error_columns()));
    }
  }

  FILE* panel_;
  QString output_;  // as the user named it
  QElapsedTimer clock_;
  QString status_;      // the recognition's line, empty: none
  terminal_line line_;  // where standard error shows it
};

}  // namespace

int run_command_line(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  use_language_of(QLocale::system());
  QCoreApplication::setApplicationName(QStringLiteral("quirefold"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUIREFOLD_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate(
      "cli",
      "Binds the numbered images of FOLDER (1.jpg, 2.png, 10.jpg ...), in the order of their "
      "numbers, into one PDF.\nWithout arguments it opens the window.\nExit status: 0 done, 1 "
      "the run failed (the earlier output stays as it was), 2 a usage error; stopped with "
      "Ctrl-C, it ends as Ctrl-C ends a program (130)."));
  // Not Qt's help option: its --help-all adds Qt's own options, which the
  // command line does not take. --help-all still works, unlisted.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QCoreApplication::translate("cli", "Displays this help."));
  parser.addOption(help);
  QCommandLineOption help_all(QStringLiteral("help-all"));
  help_all.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(help_all);
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption output_option(
      {QStringLiteral("o"), QStringLiteral("output")},
      QCoreApplication::translate("cli",
                                  "Write the PDF to FILE (default: %1 in the working directory; "
                                  "%2: standard output). A FILE that is neither a regular file "
                                  "nor a symbolic link to one is refused.")
          .arg(QString::fromLatin1(output_file_name), QString::fromLatin1(standard_output_target)),
      QCoreApplication::translate("cli", "FILE"));
  parser.addOption(output_option);
  const QCommandLineOption bookmarks_option(
      QStringLiteral("bookmarks"),
      QCoreApplication::translate("cli",
                                  "Give every entry a bookmark named after its file (without "
                                  "it, only documents that have bookmarks of their own get one)."));
  parser.addOption(bookmarks_option);
  const QCommandLineOption chapters_option(
      QStringLiteral("chapters"),
      QCoreApplication::translate(
          "cli",
          "Bind each numbered sub-folder of FOLDER as a chapter: its entries, in the order of "
          "their numbers, in its place; a sub-folder of a chapter is a chapter inside it (without "
          "this option a sub-folder fails the run). With --bookmarks, each chapter gets a "
          "bookmark named after it that holds those of its entries."));
  parser.addOption(chapters_option);
  const QCommandLineOption lossless_option(
      QStringLiteral("lossless"),
      QCoreApplication::translate("cli",
                                  "Store the decoded pixels of lossily coded WebP, HEIC, AVIF and "
                                  "JPEG XL pictures exactly (without it, as a JPEG that looks the "
                                  "same, of at least 40 dB PSNR, and is no larger than one of "
                                  "quality 95)."));
  parser.addOption(lossless_option);
  // Taken before the command line runs (main.cpp); listed here so that the
  // help tells of it.
  parser.addOption(QCommandLineOption(
      QStringLiteral("window"),
      QCoreApplication::translate(
          "cli",
          "Open the window instead, with FOLDER chosen (or the folder of the pictures given) and "
          "the working directory set to its parent, so that its PDF goes beside it; as "
          "Explorer's verb on a folder starts it, and as a folder dropped onto the program "
          "does.")));
  add_layout_options(parser);
  add_reduction_options(parser);
  add_ocr_option(parser);
  const QCommandLineOption title_option(
      QStringLiteral("title"),
      QCoreApplication::translate("cli",
                                  "Give the PDF the title TEXT, which readers show in their title "
                                  "bar (default: the name of FOLDER; \"\": no title)."),
      QCoreApplication::translate("cli", "TEXT"));
  parser.addOption(title_option);
  parser.addPositionalArgument(
      QCoreApplication::translate("cli", "FOLDER"),
      QCoreApplication::translate("cli", "The folder of numbered images."));

  if (!parser.parse(with_ocr_default(QCoreApplication::arguments()))) {
    return usage_error(parser.errorText());
  }
  if (parser.isSet(help) || parser.isSet(help_all)) {
    print(stdout, help_text(parser));
    return 0;
  }
  if (parser.isSet(version)) {
    print(stdout, QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion()));
    return 0;
  }
  const QStringList folders = parser.positionalArguments();
  if (folders.isEmpty()) {
    return usage_error(QCoreApplication::translate("cli", "no FOLDER given"));
  }
  if (folders.size() > 1) {
    return usage_error(
        QCoreApplication::translate("cli", "one FOLDER only, got %1").arg(folders.size()));
  }
  if (parser.values(output_option).size() > 1) {
    return usage_error(QCoreApplication::translate("cli", "-o given more than once"));
  }
  QString layout_error;
  if (!given_at_most_once(parser, {QStringLiteral("title")}, layout_error)) {
    return usage_error(layout_error);
  }
  std::optional<page_layout> layout = read_layout(parser, layout_error);
  if (!layout) {
    return usage_error(layout_error);
  }
  const std::optional<picture_reduction> reduction = read_reduction(parser, layout_error);
  if (!reduction) {
    return usage_error(layout_error);
  }
  layout->reduction = *reduction;
  // Before anything is read: a language that is not there is a usage error.
  const std::optional<QString> languages = read_ocr(parser, language_data_folder(), layout_error);
  if (!languages) {
    return usage_error(layout_error);
  }
  const QString folder = folders.front();
  // A folder the system cannot take whole (a path too long for it, a part
  // that may not be searched) is left to the run, which says why it cannot
  // list it.
  if (!QFileInfo(folder).isDir() && !listing_fails_beyond_the_name(folder)) {
    return usage_error(QCoreApplication::translate("cli", "\"%1\" is not a folder")
                           .arg(QDir::toNativeSeparators(folder)));
  }

  const bool chosen = parser.isSet(output_option);
  const QString output = chosen ? parser.value(output_option) : default_output();
  const bool piped = chosen && output == QLatin1String(standard_output_target);
  if (piped && standard_output_is_terminal()) {
    return usage_error(QCoreApplication::translate(
        "cli",
        "-o - writes the PDF to standard output, which is a terminal here: redirect it "
        "to a file (> book.pdf) or pipe it to a program"));
  }
  // Standard output then carries the PDF alone.
  FILE* const panel = piped ? stderr : stdout;

  install_interrupt_handlers();
  QString replaced_entry;
  const bool done = run_reported("create_pdf", [&] {
    // A target no run may replace is refused before any entry is read. The
    // default output keeps the window's rules.
    const QString written = chosen && !piped ? output_file_for(output) : output;
    // Nor may the PDF take the place of a picture it binds.
    if (chosen && !piped) {
      replaced_entry = page_entry_that_is(folder, written);
      if (!replaced_entry.isEmpty()) {
        return;
      }
    }
    printed_progress progress(panel, output);
    run_options options;
    options.marks =
        parser.isSet(bookmarks_option) ? bookmarks::of_every_entry : bookmarks::of_documents;
    options.chapters = parser.isSet(chapters_option);
    options.storage =
        parser.isSet(lossless_option) ? picture_storage::lossless : picture_storage::compact;
    options.layout = *layout;
    options.title = parser.isSet(title_option) ? parser.value(title_option) : folder_name(folder);
    options.recognition_languages = *languages;
    bind_folder(folder, written, progress, options);
  });
  if (!replaced_entry.isEmpty()) {
    return usage_error(
        QCoreApplication::translate("cli",
                                    "the output \"%1\" is the entry \"%2\" of the folder: the PDF "
                                    "would replace it")
            .arg(QDir::toNativeSeparators(output), replaced_entry));
  }
  if (!done && interruption_requested()) {
    exit_as_interrupted();
  }
  return done ? 0 : exit_run_failed;
}

}  // namespace quirefold
