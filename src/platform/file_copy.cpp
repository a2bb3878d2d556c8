#include "platform/file_copy.h"

#include <QFileDevice>

#ifdef __linux__
#include <unistd.h>
#endif

namespace quirefold {

qint64 copy_inside_system(QFileDevice& from, qint64 offset, qint64 size, QFileDevice& to) {
#ifdef __linux__
  if (!from.isOpen() || !to.flush()) {
    return 0;
  }
  // Both offsets given: neither descriptor's own position moves, so Qt's
  // idea of them stays right until the seek below.
  const qint64 start = to.pos();
  off64_t in = offset;
  off64_t out = start;
  qint64 copied = 0;
  while (copied < size) {
    const ssize_t step = copy_file_range(from.handle(), &in, to.handle(), &out,
                                         static_cast<size_t>(size - copied), 0);
    if (step <= 0) {
      break;
    }
    copied += step;
  }
  if (copied > 0 && !to.seek(start + copied)) {
    return 0;  // rewritten from memory over the same place
  }
  return copied;
#else
  // A copy through memory is what the caller does anyway.
  (void)from;
  (void)offset;
  (void)size;
  (void)to;
  return 0;
#endif
}

}  // namespace quirefold
