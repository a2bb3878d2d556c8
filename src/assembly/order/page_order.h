#pragma once

#include "assembly/order/entry_junk.h"
#include "assembly/order/page_key.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quirefold {

// How the entries of a folder are ordered.
enum class entry_order {
  // By the whole number each name's stem is (see page_key.h); a name that
  // is not one fails the listing. Every entry counts, hidden ones too.
  number,
  // As file managers order names (see name_order.h).
  name,
  // By the time each picture was taken or each document made (see
  // capture_time.h); those that record none after them, by name, as are a
  // chapter's folder and equal times.
  taken,
  // By the time each file was last modified, then by name.
  modified,
};

// An entry the listing left out for its content, to be reported: one a
// file manager would show, which is no picture or document (a video, say).
// Hidden entries are left out without a word.
struct skipped_entry {
  QString entry;  // by its path from the folder, as the listed entries
  junk_kind kind;
  QString text;  // skipped_text(entry, kind), for the run's report
};

struct ordered_entries {
  QStringList entries;
  // In listing order.
  std::vector<skipped_entry> skipped;
};

// The failure of a listing in page-number order: entries whose names are
// not page numbers. The message names up to ten of them, in name order,
// each with what is wrong with its name, in the user's language; it
// offers no way out, which whoever shows it adds in its own terms.
class names_not_numbered : public not_a_page_number {
 public:
  names_not_numbered(const QString& message, QStringList entries)
      : not_a_page_number(message), entries_(std::move(entries)) {}
  // Every such entry, in name order.
  const QStringList& entries() const { return entries_; }

 private:
  QStringList entries_;
};

// Every entry directly inside `folder` (files, sub-folders, hidden ones,
// anything else), as paths of the folder in its normal, native form, or as
// bare names when `folder` is empty (the working directory); sorted by
// stem_key, ascending, equal keys in listing order.
// Throws when the folder cannot be listed, or names_not_numbered when
// entries' stems are not whole numbers.
QStringList page_order(const QString& folder);

// As page_order(folder), for a run that writes `output` (empty: none in a
// folder): the entry that is the same file as `output` (a link to it, a
// second name of it) is the run's own output, which it is about to
// replace. One whose name is not a page number is left out, so that a run
// does not trip over what the previous run wrote; one whose name is a page
// number fails the call, naming it, since the run would replace a picture.
QStringList page_order(const QString& folder, const QString& output);

// The entries of `folder` in `order`, backwards with `reverse`, for a run
// that writes `output`. The number order is page_order(folder, output)
// and skips nothing. The others take any name; they leave out what file
// managers hide (hidden_entry) and the files whose first bytes show they
// are neither pictures nor documents (junk_content), the latter reported
// in `skipped`; and they leave out the entry that is `output` whatever its
// name. Anything else stays, for the run to read or refuse.
ordered_entries order_entries(const QString& folder, const QString& output, entry_order order,
                              bool reverse = false);

// The entry with a page number directly inside `folder` that is the same
// file as `output`, which writing `output` would replace; empty when there
// is none (or `output` does not exist).
QString page_entry_that_is(const QString& folder, const QString& output);

// As page_entry_that_is, for a listing in `order`: under the orders other
// than number, any entry a file manager shows.
QString entry_that_is(const QString& folder, const QString& output, entry_order order);

// The entry of `entries`, given by their paths, that is the same file as
// `output`, which writing `output` would replace; empty when there is none.
QString given_entry_that_is(const QStringList& entries, const QString& output);

// The failure of a run whose output file is the page entry `entry`.
[[noreturn]] void refuse_output_entry(const QString& entry);

}  // namespace quirefold
