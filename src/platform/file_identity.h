#pragma once

#include <QString>

namespace quirefold {

// Whether `a` and `b` are one file, by the system's identity of it, over
// links and second names; false when either is missing or cannot be
// asked.
bool same_file(const QString& a, const QString& b);

// Whether another program holds `file` open, so that it cannot be
// replaced until that program lets go (Windows: a viewer that opened it
// without sharing). Always false where open files do not stand in the way.
bool open_in_another_program(const QString& file);

// Whether the system marks `path` as hidden from its file manager
// (Windows: the hidden or system attribute, as on Thumbs.db and
// desktop.ini). Always false elsewhere, where a dot name hides a file.
bool hidden_by_the_system(const QString& path);

// Marks `path` hidden from the system's file manager, or no longer so
// (Windows: the hidden attribute). Does nothing elsewhere, where a dot name
// hides a file; false where the system refused.
bool hide_from_the_system(const QString& path, bool hidden);

}  // namespace quirefold
