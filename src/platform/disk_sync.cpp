#include "platform/disk_sync.h"

#include <QFileDevice>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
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

void start_writing_to_disk(QFileDevice& file) {
#ifdef __linux__
  // Only a hint: a failure here shows again, and is reported, at the sync.
  if (file.flush()) {
    sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
#else
  (void)file;
#endif
}

}  // namespace quirefold
