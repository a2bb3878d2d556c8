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

}  // namespace quirefold
