#include "platform/disk_space.h"

#ifdef _WIN32
#include <QStorageInfo>
#else
#include <QFile>

#include <sys/statvfs.h>
#endif

#include <limits>

namespace quirefold {

#ifdef _WIN32

std::optional<qint64> bytes_free_to_user(const QString& path) {
  // Qt asks GetDiskFreeSpaceEx for the caller's share, quotas included.
  const QStorageInfo volume(path);
  if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0 ||
      volume.bytesAvailable() < 0) {
    return std::nullopt;
  }
  return volume.bytesAvailable();
}

#else

std::optional<qint64> bytes_free_to_user(const QString& path) {
  // statvfs of the path itself, not of a mount point looked up in the
  // mount table: the volume that really holds it, bind mounts and all.
  struct statvfs volume {};
  if (statvfs(QFile::encodeName(path).constData(), &volume) != 0 || volume.f_blocks == 0 ||
      volume.f_frsize == 0) {
    return std::nullopt;
  }
  const auto block = static_cast<unsigned long long>(volume.f_frsize);
  const auto blocks = static_cast<unsigned long long>(volume.f_bavail);
  constexpr auto most = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
  if (blocks > most / block) {
    return std::numeric_limits<qint64>::max();
  }
  return static_cast<qint64>(blocks * block);
}

#endif

}  // namespace quirefold
