#include "platform/disk_sync.h"

#include <QFileDevice>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quirefold {

bool sync_to_disk(QFileDevice& file) {
  if (!file.flush()) {
    return false;
  }
#ifdef _WIN32
  return _commit(file.handle()) == 0;
#else
  return fsync(file.handle()) == 0;
#endif
}

}  // namespace quirefold
