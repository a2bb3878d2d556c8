#pragma once

#include <QtGlobal>

class QFileDevice;

namespace quirefold {

// Copies up to `size` bytes of `from`, starting at `offset`, to `to` at its
// position, inside the system: the bytes never pass through this
// process's memory. Returns how many were copied and moves `to` past
// them; fewer than asked, down to none, where the system cannot (another
// file system, no such call, an error), and the caller writes the rest
// itself, which reports any error in the usual way.
qint64 copy_inside_system(QFileDevice& from, qint64 offset, qint64 size, QFileDevice& to);

}  // namespace quirefold
