/*
 * Flattens a folder tree into one list of files, with chapters marked as index ranges over it. The
 * public call orders the top folder, and a depth-first walk then puts each sub-folder's files
 * where the sub-folder stood. One run_entries is passed down the recursion, so positions count
 * across the whole run. Any failure throws, and no partial list is returned.
 */
#include "assembly/order/chapters.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <iterator>

namespace quirefold {

namespace {

// A PDF without pages would look like a run that did its work; an empty
// chapter is most likely a folder not yet filled.
void refuse_if_empty(const QStringList& entries, const QString& folder) {
  if (entries.isEmpty()) {
    fail(QCoreApplication::translate("run", "the folder %1 has no entries")
             .arg(QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder)));
  }
}

// Moves only the skipped reports out; `listed.entries` stays intact for the caller to use next.
void take_skipped(ordered_entries& listed, run_entries& into) {
  into.skipped.insert(into.skipped.end(), std::make_move_iterator(listed.skipped.begin()),
                      std::make_move_iterator(listed.skipped.end()));
}

// `listed`, the entries of a folder `depth` chapters deep, into `into`.
void add_entries(const QStringList& listed, const QString& output, const listing_options& options,
                 int depth, run_entries& into) {
  for (const QString& entry : listed) {
    if (!QFileInfo(entry).isDir()) {
      into.entries.append(entry);
      continue;
    }
    // The top folder is depth 0, so a folder met at depth 31 becomes the 32nd nested chapter, and
    // one met at depth 32 is refused before it is listed.
    if (depth == max_chapter_depth) {
      fail(QCoreApplication::translate("chapters",
                                       "the folder \"%1\" lies more than %2 chapters deep (a "
                                       "link that leads back to a folder around it would nest "
                                       "for ever)")
               .arg(entry)
               .arg(max_chapter_depth));
    }
    ordered_entries inner = order_entries(entry, QString(), options.order, options.reverse);
    take_skipped(inner, into);
    refuse_if_empty(inner.entries, entry);
    // Not left out here, but never replaced either.
    if (!output.isEmpty()) {
      if (const QString replaced = entry_that_is(entry, output, options.order);
          !replaced.isEmpty()) {
        refuse_output_entry(replaced);
      }
    }
    // Kept as an index because the recursive call may grow the vector and invalidate references.
    // With one file before a sub-folder of two, `first` is 1 and `end` becomes 3.
    const size_t at = into.chapters.size();
    into.chapters.push_back({QFileInfo(entry).fileName(), into.entries.size(), 0});
    add_entries(inner.entries, output, options, depth + 1, into);
    into.chapters[at].end = into.entries.size();
  }
}

}  // namespace

run_entries list_entries(const QString& folder, const QString& output,
                         const listing_options& options) {
  run_entries run;
  ordered_entries listed = order_entries(folder, output, options.order, options.reverse);
  take_skipped(listed, run);
  refuse_if_empty(listed.entries, folder);
  // Sub-folders stay in the list as plain entries here, and `chapters` stays empty.
  if (!options.chapters) {
    run.entries = listed.entries;
    return run;
  }
  add_entries(listed.entries, output, options, 0, run);
  return run;
}

run_entries list_entries(const QString& folder, const QString& output, bool chapters) {
  return list_entries(folder, output, listing_options{entry_order::number, false, chapters});
}

}  // namespace quirefold
