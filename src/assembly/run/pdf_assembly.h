#pragma once

// A run: every entry of a folder, in page order, bound into one PDF that
// takes the place of the output file. It knows no window: whoever starts
// it (the window's generate command, the command line) follows it through
// run_progress and shows its fixed texts.

#include "assembly/encoding/picture_storage.h"
#include "assembly/order/page_order.h"
#include "assembly/pdf/bookmarks.h"
#include "assembly/pdf/document_info.h"
#include "assembly/pdf/page_layout.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

namespace quirefold {

// The name of the output file, in the working directory.
inline constexpr char output_file_name[] = "vellumjoin..pdf";

// The output that stands for standard output (-o -).
inline constexpr char standard_output_target[] = "-";

// The output file in the working directory, where runs write by default.
QString default_output();

// The line a run starts with, before its entries, line end included.
QString run_start_text();

// What a run ends with once `output` (as its user named it) is in place:
// the output file of the working directory by the name users know, any
// other by its path; standard output in words.
QString run_closing_text(const QString& output);

// What a run tells whoever started it, in this order: started, adding
// before each entry, finished. Each may throw (a stop asked for), which
// ends the run like any failure.
class run_progress {
 public:
  run_progress() = default;
  run_progress(const run_progress&) = delete;
  run_progress& operator=(const run_progress&) = delete;
  virtual ~run_progress() = default;

  // Nothing has been read yet.
  virtual void started() {}
  // The listing left `entry` out for its content (see order_entries); its
  // text says so. Called before any entry is added.
  virtual void skipped(const skipped_entry& entry) { static_cast<void>(entry); }
  // `entry`, as page_order names it, is about to be converted.
  virtual void adding(const QString& entry) { static_cast<void>(entry); }
  // With text recognition: `done` picture pages have their text, of the
  // `expected` the run will have, as far as it can tell yet.
  virtual void recognised(int done, int expected) {
    static_cast<void>(done);
    static_cast<void>(expected);
  }
  // The output is in place.
  virtual void finished() {}
};

// Entry bytes a run holds in memory, at most, before the output built so far
// is written out: memory stays bounded whatever the size of the folder.
inline constexpr size_t default_memory_budget = size_t{64} << 20;

// What a run is asked to make of its entries beyond their pages; as made,
// what the window makes.
struct run_options {
  // Which entries get a top-level outline item named after their file.
  bookmarks marks = bookmarks::of_documents;
  // Whether a sub-folder is a chapter, its entries bound in its place
  // (see chapters.h), or an entry, which no kind takes.
  bool chapters = false;
  // The order of the entries, and of the chapters (see order_entries);
  // the whole of it backwards with `reverse`.
  entry_order order = entry_order::number;
  bool reverse = false;
  // The entries to bind, by their paths, in this order, instead of those
  // of the folder: each as many times as it is given. None may be the
  // output file.
  std::optional<QStringList> entries;
  // An earlier output file goes to the system's trash rather than being
  // replaced, where the system has a trash for it: the window's runs keep
  // what the user had.
  bool earlier_output_to_trash = false;
  // How the pictures that are decoded (WebP, HEIF, JPEG XL) are stored.
  picture_storage storage = picture_storage::compact;
  // Where each picture goes on its page; documents keep their own pages.
  page_layout layout;
  // The document's title and the rest of its metadata; empty: none.
  QString title;
  QString author;
  QString subject;
  QString keywords;
  // How readers open it.
  reading_direction direction = reading_direction::left_to_right;
  opening_layout opening = opening_layout::as_reader_likes;
  // Whether each chapter's pages are labelled by its name and their number
  // in it (see page_labels.h).
  bool chapter_labels = false;
  // The languages whose text is recognised on the picture pages and laid
  // over them, invisible, in Tesseract's form ("chi_sim+eng"); empty: none.
  QString recognition_languages;
  // Whether each picture page is turned by quarters so that its text stands
  // upright, and straightened where its lines are askew (page_upright.h).
  bool rotate_pages = false;
  bool deskew = false;
  // Sauvola's k by which every grey and colour picture is made black and
  // white (bilevel_image.h), after its text is read; none: they keep their
  // colours.
  std::optional<float> bilevel;
};

// Binds every entry of `img_dir` (empty: the working directory), in page
// order, into one PDF made as `options` say and puts it in place of
// `output`, in its stages: order, open the output, for each entry read,
// convert and add, save. Every failure passes out to the caller; `output`
// then stays as it was.
void bind_folder(const QString& img_dir, const QString& output, run_progress& progress,
                 const run_options& options = {}, size_t memory_budget = default_memory_budget);

}  // namespace quirefold
