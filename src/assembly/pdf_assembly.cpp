#include "assembly/pdf_assembly.h"

#include "assembly/base/interruption.h"
#include "assembly/chapters.h"
#include "assembly/disk_room.h"
#include "assembly/kinds/entry_conversion.h"
#include "assembly/kinds/picture_decoding.h"
#include "assembly/page_recognition.h"
#include "assembly/pdf/document_title.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/pdf/pdf_save.h"
#include "assembly/run_outline.h"
#include "platform/language_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace quirefold {

namespace {

void release_mapped(mapped_files& mapped) {
  // MuPDF's cache may still hold images made from the mapped data.
  mupdf_call([](fz_context* ctx) { fz_empty_store(ctx); });
  mapped.clear();
}

}  // namespace

QString default_output() { return QDir::current().filePath(QString::fromLatin1(output_file_name)); }

// The window's texts, written as the product has always shown them.
QString run_start_text() { return QStringLiteral("正在生成PDF，加入\n"); }

QString run_closing_text(const QString& output) {
  if (output == QLatin1String(standard_output_target)) {
    return QCoreApplication::translate("run", "The PDF went to standard output.");
  }
  if (QFileInfo(output).absoluteFilePath() == QFileInfo(default_output()).absoluteFilePath()) {
    return QStringLiteral("保存vellumjoin..PDF完毕！");
  }
  return QStringLiteral("保存%1完毕！").arg(QDir::toNativeSeparators(output));
}

void bind_folder(const QString& img_dir, const QString& output, run_progress& progress,
                 const run_options& options, size_t memory_budget) {
  progress.started();
  // Declared in this order so that the document, which reads the spool and
  // the mapped entries, goes first.
  pdf_spool spool;
  spool.target = output;
  mapped_files mapped;
  pdf_owner doc = new_pdf_document();
  // The run's own output, where it is in the folder, is not an entry.
  run_entries listed =
      list_entries(img_dir, output == QLatin1String(standard_output_target) ? QString() : output,
                   options.chapters);
  const QStringList& entries = listed.entries;
  // A run that cannot write, or whose disk cannot hold the pictures that
  // go in as they are, says so before it converts anything.
  open_spool(spool);
  check_disk_room(entries, spool.file->fileName(), options.layout.reduction);
  // A failure found there is reported before any of a later entry, as if
  // each entry were checked whole before the next one starts. Declared
  // after `mapped`, whose files its checks read, so that it ends first.
  pixel_checks checks;
  size_t held = 0;
  // Written with each entry, gathered under the outline's root at the end.
  run_outline outline(std::move(listed.chapters), options.marks == bookmarks::of_every_entry);
  qsizetype index = 0;
  // Each entry not reached yet counted as one page.
  page_recognition recognition(
      options.recognition_languages, language_data_folder(), [&](int done) {
        const qsizetype unread = std::max<qsizetype>(0, entries.size() - index - 1);
        progress.recognised(done, done + recognition.pages_in_flight() + static_cast<int>(unread));
      });
  // Declared last, so that its workers stop first when the run fails.
  picture_decoding pictures(entries, options.storage);
  for (; index < entries.size(); ++index) {
    const QString& img = entries[index];
    try {
      throw_if_interrupted();
      checks.throw_failure();
      progress.adding(img);
      pictures.reached(index);
      outline.reached(doc.get(), index);
      const int first_page = pdf::claimed_pages(doc.get());
      int item = 0;
      bool document = false;
      held += append_entry(doc.get(), img, &mapped, &checks, &item, &pictures, options.layout,
                           &document);
      if (!document) {
        recognition.add_pages(doc.get(), first_page, pdf::claimed_pages(doc.get()), img);
      }
      if (item == 0 && options.marks == bookmarks::of_every_entry) {
        item = mark_entry(doc.get(), QFileInfo(img).fileName(), first_page);
      }
      if (item != 0) {
        outline.add(item);
      }
      if (held >= memory_budget) {
        // Every layer in before the pages are written.
        recognition.finish(doc.get());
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
  try {
    recognition.finish(doc.get());
  } catch (...) {
    checks.finish();
    throw;
  }
  checks.finish();
  const std::vector<int> items = outline.finish(doc.get());
  write_outline(doc.get(), items);
  // Its object comes last, so that every page is written as without it,
  // to the names of its images.
  const bool titled = !options.title.isEmpty();
  if (titled) {
    set_document_title(doc.get(), options.title);
  }
  if (!spool.written || held > 0 || !items.empty() || titled) {
    write_spooled(doc.get(), spool, &mapped);
  }
  doc.reset();
  commit_spool(spool);
  progress.finished();
}

void bind_folder(const QString& img_dir, const QString& output, run_progress& progress,
                 size_t memory_budget, bookmarks marks, picture_storage storage) {
  run_options options;
  options.marks = marks;
  options.storage = storage;
  bind_folder(img_dir, output, progress, options, memory_budget);
}

void bind_folder(const QString& img_dir, const QString& output,
                 const std::function<void(const QString& entry)>& before_entry,
                 size_t memory_budget, bookmarks marks) {
  struct entries_only : run_progress {
    explicit entries_only(const std::function<void(const QString&)>& call) : call(call) {}
    void adding(const QString& entry) override { call(entry); }
    const std::function<void(const QString&)>& call;
  } progress(before_entry);
  bind_folder(img_dir, output, progress, memory_budget, marks);
}

}  // namespace quirefold
