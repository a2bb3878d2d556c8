#include "ui/window_place.h"

#include <QDir>
#include <QLockFile>

namespace quirefold {

namespace {

// More windows than this share the last place.
constexpr int place_count = 64;

}  // namespace

window_place::window_place(const QString& folder) {
  if (folder.isEmpty()) {
    return;
  }
  for (int index = 0; index < place_count; ++index) {
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(
        QStringLiteral("quirefold-window-") + QString::number(index) + QStringLiteral(".lock")));
    // Held for as long as the window is open, however long: only a dead
    // holder makes a lock stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
      lock_ = std::move(lock);
      index_ = index;
      return;
    }
  }
  index_ = place_count;
}

window_place::~window_place() = default;

}  // namespace quirefold
