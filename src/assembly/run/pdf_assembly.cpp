#include "assembly/run/pdf_assembly.h"

#include "assembly/base/interruption.h"
#include "assembly/kinds/bilevel_coding.h"
#include "assembly/kinds/bilevel_image.h"
#include "assembly/kinds/entry_conversion.h"
#include "assembly/kinds/picture_decoding.h"
#include "assembly/order/chapters.h"
#include "assembly/order/page_order.h"
#include "assembly/pdf/document_info.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/pdf/pdf_save.h"
#include "assembly/readers/picture_memory.h"
#include "assembly/recognition/page_recognition.h"
#include "assembly/recognition/page_upright.h"
#include "assembly/run/disk_room.h"
#include "assembly/run/output_time.h"
#include "assembly/run/page_labels.h"
#include "assembly/run/run_outline.h"
#include "platform/language_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace quirefold {

namespace {

// The black-and-white pictures of the entry's page `page` handed to
// `coding` (and with --bilevel the others made so); after the page was put
// right and its text read from it.
void store_bitmaps(pdf_document* doc, int page, const QString& entry, std::optional<float> k,
                   bilevel_coding& coding) {
  try {
    store_bilevel_pictures(doc, page, page + 1, entry, k, &coding);
  } catch (const std::exception& error) {
    fail_entry(entry, QString::fromUtf8(error.what()));
  }
}

void release_mapped(mapped_files& mapped) {
  // MuPDF's cache may still hold images made from the mapped data.
  mupdf_call([](fz_context* ctx) { fz_empty_store(ctx); });
  mapped.clear();
}

// Runs `step`; where it fails, the pixel checks of the entries before end
// first, whose workers read the mapped entries, and a failure of theirs is
// reported before the step's, as if each entry had been checked whole
// before the next one started.
template <typename Step>
void with_checks(pixel_checks& checks, Step&& step) {
  try {
    step();
  } catch (...) {
    checks.finish();
    throw;
  }
}

// Order: the entries given, or those of `img_dir` in the order asked, the
// run's own output, where it is in the folder, left out.
run_entries listed_entries(const QString& img_dir, const QString& output,
                           const run_options& options) {
  const bool piped = output == QLatin1String(standard_output_target);
  if (options.entries) {
    if (const QString replaced = piped ? QString() : given_entry_that_is(*options.entries, output);
        !replaced.isEmpty()) {
      refuse_output_entry(replaced);
    }
    return run_entries{*options.entries, {}, {}};
  }
  return list_entries(img_dir, piped ? QString() : output,
                      listing_options{options.order, options.reverse, options.chapters});
}

// Open the output: a run that cannot write, or whose disk cannot hold the
// pictures that go in as they are, says so before it converts anything.
void open_output(pdf_spool& spool, const QStringList& entries, const run_options& options) {
  open_spool(spool);
  check_disk_room(entries, spool.file->fileName(), options.layout.reduction);
}

// The last of the output: its outline, its metadata, how it opens, its
// page labels and what is not written yet, then in place of the target.
void save_output(pdf_owner& doc, pdf_spool& spool, mapped_files& mapped, run_outline& outline,
                 const run_options& options, const std::vector<page_label_range>& labels,
                 const QDateTime& time, bool all_written) {
  const std::vector<int> items = outline.finish(doc.get());
  write_outline(doc.get(), items);
  // These objects come last, so that every page is written as without
  // them, to the names of its images.
  const document_metadata metadata{options.title, options.author, options.subject, options.keywords,
                                   time};
  const bool described = !metadata.title.isEmpty() || !metadata.author.isEmpty() ||
                         !metadata.subject.isEmpty() || !metadata.keywords.isEmpty() ||
                         options.direction != reading_direction::left_to_right ||
                         options.opening != opening_layout::as_reader_likes || !labels.empty();
  set_document_metadata(doc.get(), metadata);
  set_opening(doc.get(), options.direction, options.opening);
  set_page_labels(doc.get(), labels);
  if (!spool.written || !all_written || !items.empty() || described) {
    write_spooled(doc.get(), spool, &mapped);
  }
  doc.reset();
  commit_spool(spool);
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
  spool.to_standard_output = output == QLatin1String(standard_output_target);
  if (!spool.to_standard_output) {
    spool.target = output;
    spool.earlier_to_trash = options.earlier_output_to_trash;
  }
  mapped_files mapped;
  // Read before the output is touched: a run refused for it changes nothing.
  const QDateTime time = output_time();
  pdf_owner doc = new_pdf_document();
  set_document_dates(doc.get(), time);
  run_entries listed = listed_entries(img_dir, output, options);
  for (const skipped_entry& skipped : listed.skipped) {
    progress.skipped(skipped);
  }
  const QStringList& entries = listed.entries;
  open_output(spool, entries, options);
  // The threads of the checks, the recognition and the decoding ahead,
  // which end before it.
  worker_pool pool;
  // Declared after `mapped`, whose files its checks read, so that it ends
  // first.
  pixel_checks checks(pool);
  size_t held = 0;
  // Written with each entry, gathered under the outline's root at the end.
  const std::vector<chapter> chapters =
      options.chapter_labels ? listed.chapters : std::vector<chapter>{};
  std::vector<int> first_pages;  // of each entry, for the labels
  std::vector<entry_labels> brought_labels;
  run_outline outline(std::move(listed.chapters), options.marks == bookmarks::of_every_entry);
  qsizetype index = 0;
  // Each picture page put right before its text is read off it, and its
  // pictures of black and white stored after; the engines of both within
  // one budget.
  upright_options upright_asked;
  upright_asked.rotate_pages = options.rotate_pages;
  upright_asked.deskew = options.deskew;
  upright_asked.languages = options.recognition_languages.isEmpty()
                                ? QString::fromLatin1(default_recognition_languages)
                                : options.recognition_languages;
  upright_asked.storage = options.storage;
  upright_asked.layout = options.layout;
  upright_asked.text_recognised = !options.recognition_languages.isEmpty();
  // Each entry not reached yet counted as one page.
  page_recognition recognition(
      pool, options.recognition_languages, language_data_folder(),
      [&](int done) {
        const qsizetype unread = std::max<qsizetype>(0, entries.size() - index - 1);
        progress.recognised(done, done + recognition.pages_in_flight() + static_cast<int>(unread));
      },
      upright_asked.recognizers_budget());
  bilevel_coding coding(pool);
  page_upright upright(pool, upright_asked, language_data_folder(),
                       [&](pdf_document* to, int page, const QString& entry) {
                         recognition.add_pages(to, page, page + 1, entry);
                         store_bitmaps(to, page, entry, options.bilevel, coding);
                       });
  // Declared last, so that its workers stop first when the run fails.
  picture_decoding pictures(pool, entries, options.storage);
  // What this thread decodes itself counts in the same budget.
  const picture_memory_claim own_decoding(
      [&](std::uint64_t bytes) { pictures.hold_for_run(bytes); });
  for (; index < entries.size(); ++index) {
    const QString& img = entries[index];
    // Read, convert and add: the entry's pages, their text layer and their
    // outline item.
    with_checks(checks, [&] {
      throw_if_interrupted();
      checks.throw_failure();
      progress.adding(img);
      pictures.reached(index);
      outline.reached(doc.get(), index);
      const int first_page = pdf::claimed_pages(doc.get());
      first_pages.push_back(first_page);
      entry_result added =
          append_entry(doc.get(), img, &mapped, &checks, &pictures, options.layout, false);
      pictures.entry_done();
      held += added.held;
      if (!added.labels.empty()) {
        brought_labels.push_back(
            {first_page, pdf::claimed_pages(doc.get()), std::move(added.labels)});
      }
      if (!added.document) {
        upright.add_pages(doc.get(), first_page, pdf::claimed_pages(doc.get()), img);
      }
      int item = added.outline_item;
      if (item == 0 && options.marks == bookmarks::of_every_entry) {
        item = mark_entry(doc.get(), QFileInfo(img).fileName(), first_page);
      }
      if (item != 0) {
        outline.add(item);
      }
      if (held >= memory_budget) {
        // Every page put right, every layer and bitmap in before the pages
        // are written.
        upright.finish(doc.get());
        recognition.finish(doc.get());
        coding.finish(doc.get());
      }
    });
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
  with_checks(checks, [&] {
    upright.finish(doc.get());
    recognition.finish(doc.get());
    coding.finish(doc.get());
  });
  checks.finish();
  // Labels where chapters name the pages or an entry brought its own.
  std::vector<page_label_range> labels;
  if (options.chapter_labels || !brought_labels.empty()) {
    labels = run_page_labels(options.chapter_labels ? chapter_page_labels(chapters, first_pages)
                                                    : std::vector<page_label_range>{},
                             brought_labels, pdf::claimed_pages(doc.get()));
  }
  save_output(doc, spool, mapped, outline, options, labels, time, held == 0);
  progress.finished();
}

}  // namespace quirefold
