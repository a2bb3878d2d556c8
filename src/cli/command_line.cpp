#include "cli/command_line.h"

#include "assembly/base/command_report.h"
#include "assembly/base/failure.h"
#include "assembly/base/interruption.h"
#include "assembly/base/language.h"
#include "assembly/order/page_order.h"
#include "assembly/pdf/pdf_save.h"
#include "assembly/run/pdf_assembly.h"
#include "cli/command_options.h"
#include "cli/entry_list.h"
#include "cli/terminal_line.h"
#include "platform/folder_listing.h"
#include "platform/standard_output.h"
#include "platform/stop_requests.h"
#include "platform/system_error.h"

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
void print(FILE* stream, const QString& text) { write_text(stream, text); }

int usage_error(const QString& reason) {
  print(stderr, QCoreApplication::translate("cli", "%1: %2\n%3\nRun \"%1 --help\" for more.\n")
                    .arg(program, reason, usage_line()));
  return exit_usage;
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
  void skipped(const skipped_entry& entry) override { panel_line(entry.text); }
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

  QString error;
  const std::optional<command_options> given = read_options(QCoreApplication::arguments(), error);
  if (!given) {
    return usage_error(error);
  }
  if (given->help) {
    print(stdout, help_text());
    return 0;
  }
  if (given->version) {
    print(stdout, QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion()));
    return 0;
  }
  const QStringList& folders = given->folders;
  std::optional<QStringList> listed;
  if (given->files_from) {
    if (!folders.isEmpty()) {
      return usage_error(QCoreApplication::translate(
          "cli", "--files-from names the entries instead of a FOLDER: give one or the other"));
    }
    listed = read_entry_list(*given->files_from, given->null_separated, error);
    if (!listed) {
      return usage_error(error);
    }
  } else if (given->null_separated) {
    return usage_error(QCoreApplication::translate("cli", "--null is for --files-from"));
  } else if (folders.isEmpty()) {
    return usage_error(QCoreApplication::translate("cli", "no FOLDER given"));
  } else if (folders.size() > 1) {
    return usage_error(
        QCoreApplication::translate("cli", "one FOLDER only, got %1").arg(folders.size()));
  }
  if (given->page_labels && !given->chapters) {
    return usage_error(QCoreApplication::translate(
        "cli", "--page-labels labels the pages of chapters: add --chapters"));
  }
  const QString folder = listed ? QString() : folders.front();
  // A folder the system cannot take whole (a path too long for it, a part
  // that may not be searched) is left to the run, which says why it cannot
  // list it.
  if (!listed && !QFileInfo(folder).isDir() && !listing_fails_beyond_the_name(folder)) {
    return usage_error(QCoreApplication::translate("cli", "\"%1\" is not a folder")
                           .arg(QDir::toNativeSeparators(folder)));
  }

  const bool chosen = given->output.has_value();
  const QString output = chosen ? *given->output : default_output();
  const bool piped = chosen && output == QLatin1String(standard_output_target);
  if (piped && standard_output_is_terminal()) {
    return usage_error(QCoreApplication::translate(
        "cli",
        "-o - writes the PDF to standard output, which is a terminal here: redirect it "
        "to a file (> book.pdf) or pipe it to a program"));
  }
  // Standard output then carries the PDF alone.
  FILE* const panel = piped ? stderr : stdout;

  install_stop_requests(request_interruption);
  QString replaced_entry;
  const bool done = run_reported("create_pdf", [&] {
    // A target no run may replace is refused before any entry is read. The
    // default output keeps the window's rules.
    const QString written = chosen && !piped ? output_file_for(output) : output;
    // Nor may the PDF take the place of a picture it binds: one listed, or
    // one of the folder, which the run's own earlier output is not.
    if (listed && !piped) {
      replaced_entry = given_entry_that_is(*listed, written);
    } else if (chosen && !piped) {
      replaced_entry = entry_that_is(folder, written, given->order);
    }
    if (!replaced_entry.isEmpty()) {
      return;
    }
    printed_progress progress(panel, output);
    run_options options;
    options.marks =
        given->every_entry_bookmarked ? bookmarks::of_every_entry : bookmarks::of_documents;
    options.chapters = given->chapters;
    options.order = given->order;
    options.reverse = given->reverse;
    options.entries = listed;
    options.storage = given->lossless ? picture_storage::lossless : picture_storage::compact;
    options.layout = given->layout;
    // A list has no folder to name the PDF after.
    options.title = given->title.value_or(listed ? QString() : folder_name(folder));
    options.recognition_languages = given->recognition_languages;
    options.rotate_pages = given->rotate_pages;
    options.deskew = given->deskew;
    options.bilevel = given->bilevel;
    options.author = given->author;
    options.subject = given->subject;
    options.keywords = given->keywords;
    options.direction = given->direction;
    options.opening = given->opening;
    options.chapter_labels = given->page_labels;
    try {
      bind_folder(folder, written, progress, options);
    } catch (const names_not_numbered& names) {
      // The way out, in the command line's terms.
      const QString reason = QString::fromStdString(names.what());
      fail(reason + u'\n' +
           QCoreApplication::translate(
               "cli", "To bind the entries in the order of their names, add --order name."));
    }
  });
  // Its spool file is gone: a closing console may end the process.
  run_unwound();
  if (!replaced_entry.isEmpty()) {
    return usage_error(
        QCoreApplication::translate("cli",
                                    "the output \"%1\" is the entry \"%2\" of the folder: the PDF "
                                    "would replace it")
            .arg(QDir::toNativeSeparators(output), QDir::toNativeSeparators(replaced_entry)));
  }
  if (!done && interruption_requested()) {
    exit_as_stop_requested();
  }
  return done ? 0 : exit_run_failed;
}

}  // namespace quirefold
