#pragma once

// The entries of a run: those of its folder in its order and, where the
// run binds chapters, those of each sub-folder in the sub-folder's place.

#include "assembly/order/page_order.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quirefold {

// Chapters inside chapters, at most: a link that leads back to a folder
// around it would nest for ever.
inline constexpr int max_chapter_depth = 32;

// A sub-folder bound in its place, as the run's entries from `first` to
// before `end` (those of the chapters inside it included).
struct chapter {
  QString name;  // the folder's own name, the title of its outline item
  qsizetype first = 0;
  qsizetype end = 0;
};

struct run_entries {
  // The files, each by its path from the folder (see page_order).
  QStringList entries;
  // In the order they open: a chapter before the chapters inside it.
  std::vector<chapter> chapters;
  // What the listing left out for its content (see order_entries), of
  // every folder, in the order the folders were listed.
  std::vector<skipped_entry> skipped;
};

// How a run lists its entries.
struct listing_options {
  entry_order order = entry_order::number;
  // The whole order backwards: the chapters and the entries in each.
  bool reverse = false;
  // Whether a sub-folder is a chapter (see list_entries).
  bool chapters = false;
};

// The entries of `folder` (empty: the working directory), for a run that
// writes `output` (empty: none in a folder; see order_entries), in the
// order `options` asks. With chapters, a sub-folder is a chapter: its own
// entries, by the same rules and in the same order, take its place, its
// own name placed among the entries around it as a file's would be (under
// the number order, so a number); without, it is an entry like any other
// (which the run refuses as a folder). The run's own output is left out
// in `folder` only, while an entry that is the output fails the call
// wherever else it is.
// Throws, naming it, when a folder (`folder` or a chapter) has no entries
// or cannot be listed, an entry's name is not a page number in the number
// order (names_not_numbered), or a chapter lies deeper than
// max_chapter_depth.
run_entries list_entries(const QString& folder, const QString& output,
                         const listing_options& options);

// list_entries in the number order, forwards.
run_entries list_entries(const QString& folder, const QString& output, bool chapters);

}  // namespace quirefold
