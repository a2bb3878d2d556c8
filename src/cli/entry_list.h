#pragma once

// The list of --files-from: the paths of the entries to bind, in its order.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quirefold {

// The paths of `list`, one a line (a line may end in CR LF; empty lines
// are no paths) or, with `null_separated`, each ended by a NUL; as UTF-8.
QStringList listed_paths(const QByteArray& list, bool null_separated);

// The paths of the list at `source` ("-": standard input), each a file that
// can be read; none where the list cannot be read, is empty, or names a
// path that is missing, not a file or unreadable, `error` then saying
// which (by its line) and why.
std::optional<QStringList> read_entry_list(const QString& source, bool null_separated,
                                           QString& error);

}  // namespace quirefold
