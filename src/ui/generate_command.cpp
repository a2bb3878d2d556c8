#include "ui/generate_command.h"

#include "assembly/base/interruption.h"
#include "assembly/run/pdf_assembly.h"
#include "ui/folder_choice.h"
#include "ui/log_panel.h"
#include "ui/main_window.h"

#include <chrono>
#include <thread>
#include <utility>

namespace quirefold {

namespace {

// Runs of the window in progress, nested ones included.
int active_runs = 0;

// A stop asked for during the window's runs ends them all, and no more:
// it is forgotten when the outermost one has ended.
struct run_scope {
  run_scope() { ++active_runs; }
  ~run_scope() {
    if (--active_runs == 0) {
      clear_interruption_request();
    }
  }
  run_scope(const run_scope&) = delete;
  run_scope& operator=(const run_scope&) = delete;
};

// Keeps each log line on screen long enough to be read.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

// The run as the log panel shows it. A close of the window handled by a
// refresh stops the run at once.
class log_progress : public run_progress {
 public:
  explicit log_progress(QString output) : output_(std::move(output)) {}

  void started() override {
    clear_log_if_not_blank();
    write_log(run_start_text());
    refresh_log();
    throw_if_interrupted();
    pause();
  }

  void skipped(const skipped_entry& entry) override { adding(entry.text); }

  void adding(const QString& entry) override {
    write_log(entry + QLatin1Char('\n'));
    refresh_log();
    throw_if_interrupted();
    scroll_log_to_end();
    pause();
  }

  void finished() override { write_log(run_closing_text(output_)); }

 private:
  QString output_;
};

}  // namespace

void create_pdf() {
  if (dirname.isEmpty()) {
    open_file();
  }
  if (chosen_pictures.isEmpty()) {
    pic2pdf(dirname);
  } else {
    pic2pdf_pictures(chosen_pictures);
  }
}

bool run_in_progress() { return active_runs > 0; }

namespace {

// The folder of the last run that stopped on names that are no numbers;
// empty: the last run did not.
QString refused_for_names;

void bind_logged(const QString& img_dir, const run_options& options) {
  const run_scope scope;
  refused_for_names.clear();
  const QString output = default_output();
  log_progress progress(output);
  run_options trashing = options;
  trashing.earlier_output_to_trash = true;
  try {
    bind_folder(img_dir, output, progress, trashing);
  } catch (const names_not_numbered&) {
    refused_for_names = img_dir.isEmpty() ? QStringLiteral(".") : img_dir;
    throw;
  }
}

}  // namespace

void pic2pdf(const QString& img_dir) { bind_logged(img_dir, {}); }

void pic2pdf_by_name(const QString& img_dir) {
  run_options options;
  options.order = entry_order::name;
  options.chapters = true;
  bind_logged(img_dir, options);
}

void pic2pdf_pictures(const QStringList& pictures) {
  run_options options;
  options.entries = pictures;
  bind_logged({}, options);
}

QString take_folder_refused_for_names() { return std::exchange(refused_for_names, QString()); }

}  // namespace quirefold
