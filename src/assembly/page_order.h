#pragma once

#include <QString>
#include <QStringList>

namespace quirefold {

// Every entry directly inside `folder` (files, sub-folders, hidden ones,
// anything else), as paths of the folder in its normal, native form, or as
// bare names when `folder` is empty (the working directory); sorted by
// stem_key, ascending, equal keys in listing order.
// Throws when the folder cannot be listed or an entry's stem is not a whole
// number; the message names the folder or the entry.
QStringList page_order(const QString& folder);

// As page_order(folder), for a run that writes `output` (empty: none in a
// folder): the entry that is the same file as `output` (a link to it, a
// second name of it) is the run's own output, which it is about to
// replace. One whose name is not a page number is left out, so that a run
// does not trip over what the previous run wrote; one whose name is a page
// number fails the call, naming it, since the run would replace a picture.
QStringList page_order(const QString& folder, const QString& output);

// The entry with a page number directly inside `folder` that is the same
// file as `output`, which writing `output` would replace; empty when there
// is none (or `output` does not exist).
QString page_entry_that_is(const QString& folder, const QString& output);

// The failure of a run whose output file is the page entry `entry`.
[[noreturn]] void refuse_output_entry(const QString& entry);

}  // namespace quirefold
