#include "assembly/chapters.h"

#include "assembly/base/failure.h"
#include "assembly/page_order.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

// `listed`, the entries of a folder `depth` chapters deep, into `into`.
void add_entries(const QStringList& listed, const QString& output, int depth, run_entries& into) {
  for (const QString& entry : listed) {
    if (!QFileInfo(entry).isDir()) {
      into.entries.append(entry);
      continue;
    }
    if (depth == max_chapter_depth) {
      fail(QCoreApplication::translate("chapters",
                                       "the folder \"%1\" lies more than %2 chapters deep (a "
                                       "link that leads back to a folder around it would nest "
                                       "for ever)")
               .arg(entry)
               .arg(max_chapter_depth));
    }
    const QStringList inner = page_order(entry);
    refuse_if_empty(inner, entry);
    // Not left out here, but never replaced either.
    if (!output.isEmpty()) {
      if (const QString replaced = page_entry_that_is(entry, output); !replaced.isEmpty()) {
        refuse_output_entry(replaced);
      }
    }
    const size_t at = into.chapters.size();
    into.chapters.push_back({QFileInfo(entry).fileName(), into.entries.size(), 0});
    add_entries(inner, output, depth + 1, into);
    into.chapters[at].end = into.entries.size();
  }
}

}  // namespace

run_entries list_entries(const QString& folder, const QString& output, bool chapters) {
  run_entries run;
  const QStringList listed = page_order(folder, output);
  refuse_if_empty(listed, folder);
  if (!chapters) {
    run.entries = listed;
    return run;
  }
  add_entries(listed, output, 0, run);
  return run;
}

}  // namespace quirefold
