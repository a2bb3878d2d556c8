#pragma once

#include <QString>

namespace quirefold {

struct trashed_file {
  bool moved = false;  // false: the system has no trash for it, and it stays
  QString where;       // in the trash; empty where the system did not say
};

// Moves the file `path` to the system's trash (freedesktop Trash, Recycle
// Bin), where the system has one for it (not a network drive, a removable
// disk without one).
trashed_file move_to_trash(const QString& path);

// Moves `trashed`, which move_to_trash put in the system's trash,
// back to `original`, and takes away what the trash kept to restore it
// (the freedesktop Trash's info file, the Recycle Bin's $I file), so that
// the trash shows no entry for a file that is no longer in it. False where
// the file could not be moved back.
bool put_back_from_trash(const QString& trashed, const QString& original);

}  // namespace quirefold
