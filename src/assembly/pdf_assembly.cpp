#include "assembly/pdf_assembly.h"

#include "assembly/mupdf_layer.h"
#include "assembly/page_order.h"
#include "ui/folder_choice.h"
#include "ui/log_panel.h"
#include "ui/main_window.h"

#include <QDir>

#include <chrono>
#include <thread>

namespace quirefold {

namespace {

// Keeps each log line on screen long enough to be read.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

void create_pdf() {
  if (dirname.isEmpty()) {
    open_file();
  }
  pic2pdf(dirname);
}

void pic2pdf(const QString& img_dir) {
  clear_log_if_not_blank();
  write_log(QStringLiteral("正在生成PDF，加入\n"));
  refresh_log();
  pause();
  pdf_owner doc = new_pdf_document();
  const QStringList entries = page_order(img_dir);
  for (const QString& img : entries) {
    write_log(img + QLatin1Char('\n'));
    refresh_log();
    scroll_log_to_end();
    pause();
    append_entry(doc.get(), img);
  }
  save_pdf_replacing(doc.get(), QDir::current().filePath(QString::fromLatin1(output_file_name)));
  doc.reset();
  write_log(QStringLiteral("保存vellumjoin..PDF完毕！"));
}

}  // namespace quirefold
