#include "assembly/pdf_assembly.h"

#include "assembly/entry_conversion.h"
#include "assembly/interruption.h"
#include "assembly/page_order.h"
#include "assembly/pdf/pdf_save.h"
#include "ui/folder_choice.h"
#include "ui/log_panel.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <thread>
#include <vector>

namespace quirefold {

namespace {

void release_mapped(mapped_files& mapped) {
  // MuPDF's cache may still hold images made from the mapped data.
  mupdf_call([](fz_context* ctx) { fz_empty_store(ctx); });
  mapped.clear();
}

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

int page_count(pdf_document* doc) {
  return mupdf_call([&](fz_context* ctx) {
    return pdf_dict_get_int(
        ctx, pdf_dict_getl(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), PDF_NAME(Pages), nullptr),
        PDF_NAME(Count));
  });
}

// An outline item titled `title` that leads to page `page` of `doc`.
int mark_entry(pdf_document* doc, const QString& title, int page) {
  pdf_obj* const target = mupdf_call([&](fz_context* ctx) {
    return pdf_array_get(ctx,
                         pdf_dict_getl(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), PDF_NAME(Pages),
                                       PDF_NAME(Kids), nullptr),
                         page);
  });
  if (target == nullptr) {
    return 0;
  }
  outline_node node;
  node.title = title;
  node.dest = whole_page_destination(doc, target);
  return write_outline_item(doc, node);
}

// Keeps each log line on screen long enough to be read.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

void create_pdf() {
  if (dirname.isEmpty()) {
    open_file();
  }
  pic2pdf(dirname);
}

void bind_folder(const QString& img_dir, const QString& output,
                 const std::function<void(const QString& entry)>& before_entry,
                 size_t memory_budget, bookmarks marks) {
  // Declared in this order so that the document, which reads the spool and
  // the mapped entries, goes first.
  pdf_spool spool{output, nullptr};
  mapped_files mapped;
  pdf_owner doc = new_pdf_document();
  // The run's own output, where it is in the folder, is not an entry.
  const QStringList entries =
      page_order(img_dir, output == QLatin1String(standard_output_target) ? QString() : output);
  // A PDF without pages would look like a run that did its work.
  if (entries.isEmpty()) {
    fail(QCoreApplication::translate("run", "the folder %1 has no entries")
             .arg(QDir::toNativeSeparators(img_dir.isEmpty() ? QDir::currentPath() : img_dir)));
  }
  // A run that cannot write says so before it converts anything.
  open_spool(spool);
  // A failure found there is reported before any of a later entry, as if
  // each entry were checked whole before the next one starts. Declared
  // after `mapped`, whose files its checks read, so that it ends first.
  pixel_checks checks;
  size_t held = 0;
  // Written with each entry, gathered under the outline's root at the end.
  std::vector<int> outline;
  for (const QString& img : entries) {
    try {
      throw_if_interrupted();
      checks.throw_failure();
      before_entry(img);
      const int first_page = page_count(doc.get());
      int item = 0;
      held += append_entry(doc.get(), img, &mapped, &checks, &item);
      if (item == 0 && marks == bookmarks::of_every_entry) {
        item = mark_entry(doc.get(), QFileInfo(img).fileName(), first_page);
      }
      if (item != 0) {
        outline.push_back(item);
      }
    } catch (...) {
      checks.finish();
      throw;
    }
    if (held >= memory_budget) {
      // What is built so far goes to the file and leaves memory; the run
      // goes on from the written document, read back only where needed.
      write_spooled(doc.get(), spool, &mapped);
      doc = reopen_spooled(spool);
      checks.finish();  // they read the mapped files
      release_mapped(mapped);
      held = 0;
    }
  }
  checks.finish();
  write_outline(doc.get(), outline);
  if (!spool.written || held > 0 || !outline.empty()) {
    write_spooled(doc.get(), spool, &mapped);
  }
  doc.reset();
  commit_spool(spool);
}

bool run_in_progress() { return active_runs > 0; }

void pic2pdf(const QString& img_dir) {
  const run_scope scope;
  clear_log_if_not_blank();
  write_log(QStringLiteral("正在生成PDF，加入\n"));
  refresh_log();
  // A close of the window handled by the refresh stops the run at once.
  throw_if_interrupted();
  pause();
  bind_folder(img_dir, QDir::current().filePath(QString::fromLatin1(output_file_name)),
              [](const QString& img) {
                write_log(img + QLatin1Char('\n'));
                refresh_log();
                throw_if_interrupted();
                scroll_log_to_end();
                pause();
              });
  write_log(QStringLiteral("保存vellumjoin..PDF完毕！"));
}

}  // namespace quirefold
