#pragma once

// The entries of a run: those of its folder in page order and, where the
// run binds chapters, those of each sub-folder in the sub-folder's place.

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
};

// The entries of `folder` (empty: the working directory), for a run that
// writes `output` (empty: none in a folder; see page_order). With
// `chapters`, a sub-folder is a chapter: its own entries, by the same
// rules and in their own page order, take its place; without, it is an
// entry like any other (which the run refuses as a folder). The run's own
// output is left out in `folder` only, while a page entry that is the
// output fails the call wherever it is.
// Throws, naming it, when a folder (`folder` or a chapter) has no entries
// or cannot be listed, an entry's name is not a page number, or a chapter
// lies deeper than max_chapter_depth.
run_entries list_entries(const QString& folder, const QString& output, bool chapters);

}  // namespace quirefold
