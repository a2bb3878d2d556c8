#include "assembly/pdf_assembly.h"

#include "assembly/entry_conversion.h"
#include "assembly/interruption.h"
#include "assembly/page_order.h"
#include "assembly/pdf_save.h"
#include "ui/folder_choice.h"
#include "ui/log_panel.h"
#include "ui/main_window.h"

#include <QDir>

#include <chrono>
#include <thread>

namespace quirefold {

namespace {

void release_mapped(mapped_files& mapped) {
  // MuPDF's cache may still hold images made from the mapped data.
  mupdf_call([](fz_context* ctx) { fz_empty_store(ctx); });
  mapped.clear();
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
                 size_t memory_budget) {
  // Declared in this order so that the document, which reads the spool and
  // the mapped entries, goes first.
  pdf_spool spool{output, nullptr};
  mapped_files mapped;
  pdf_owner doc = new_pdf_document();
  const QStringList entries = page_order(img_dir);
  size_t held = 0;
  for (const QString& img : entries) {
    throw_if_interrupted();
    before_entry(img);
    held += append_entry(doc.get(), img, &mapped);
    if (held >= memory_budget) {
      // What is built so far goes to the file and leaves memory; the run
      // goes on from the written document, read back only where needed.
      write_spooled(doc.get(), spool, &mapped);
      doc = reopen_spooled(spool);
      release_mapped(mapped);
      held = 0;
    }
  }
  if (spool.file == nullptr || held > 0) {
    write_spooled(doc.get(), spool, &mapped);
  }
  doc.reset();
  commit_spool(spool);
}

void pic2pdf(const QString& img_dir) {
  clear_log_if_not_blank();
  write_log(QStringLiteral("正在生成PDF，加入\n"));
  refresh_log();
  pause();
  bind_folder(img_dir, QDir::current().filePath(QString::fromLatin1(output_file_name)),
              [](const QString& img) {
                write_log(img + QLatin1Char('\n'));
                refresh_log();
                scroll_log_to_end();
                pause();
              });
  write_log(QStringLiteral("保存vellumjoin..PDF完毕！"));
}

}  // namespace quirefold
