#include "assembly/run/disk_room.h"

#include "assembly/base/failure.h"
#include "assembly/readers/jpeg_markers.h"
#include "platform/disk_space.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <span>

namespace quirefold {

namespace {

// How a JPEG's first picture ends, as the run cuts it (jpeg_kind.cpp):
// through its end marker, which must be where the file or the
// Multi-Picture index says. 0 where the run would keep less or store it
// otherwise.
qint64 carried_jpeg(std::span<const unsigned char> file) {
  const std::optional<jpeg_header> header = read_jpeg_header(file);
  if (!header || !readers_decode(*header)) {
    return 0;
  }
  const std::size_t end = header->multi_picture ? header->first_picture_size : file.size();
  if (end < 4 || end > file.size() || file[end - 2] != 0xFF || file[end - 1] != 0xD9) {
    return 0;
  }
  return static_cast<qint64>(end);
}

}  // namespace

qint64 carried_bytes(const QString& entry, const picture_reduction& reduction) {
  if (!reduction.is_default()) {
    return 0;
  }
  // A pipe or a device is not opened: reading it could wait for ever. What
  // cannot be read here is the run's to report, at its turn.
  const QFileInfo info(entry);
  if (!info.isFile() || info.size() < 8) {
    return 0;
  }
  QFile file(entry);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    return 0;
  }
  // MuPDF's mark of a JPEG (fz_recognize_image_format), which the kinds go by.
  char start[2] = {};
  if (file.read(start, 2) != 2 || static_cast<unsigned char>(start[0]) != 0xFF ||
      static_cast<unsigned char>(start[1]) != 0xD8) {
    return 0;
  }
  // Mapped, only the pages of the few bytes read are read from the disk.
  const qint64 size = file.size();
  uchar* const data = file.map(0, size);
  if (data == nullptr) {
    return 0;
  }
  const qint64 carried = carried_jpeg({data, static_cast<std::size_t>(size)});
  file.unmap(data);
  return carried;
}

qint64 least_output_bytes(const QStringList& entries, const picture_reduction& reduction) {
  qint64 least = room_for_output + room_for_entry * entries.size();
  for (const QString& entry : entries) {
    least += carried_bytes(entry, reduction);
  }
  return least;
}

void check_disk_room(const QStringList& entries, const QString& spool_file,
                     const picture_reduction& reduction) {
  const std::optional<qint64> free = bytes_free_to_user(spool_file);
  if (!free) {
    return;  // a guess refuses no run
  }
  // No entry carries more than its file: where the files fit, no file
  // need be opened.
  qint64 most = room_for_output + room_for_entry * entries.size();
  for (const QString& entry : entries) {
    const QFileInfo info(entry);
    most += info.isFile() ? info.size() : 0;
  }
  if (most <= *free) {
    return;
  }
  const qint64 least = least_output_bytes(entries, reduction);
  if (least <= *free) {
    return;
  }
  fail(QCoreApplication::translate("disk_room",
                                   "not enough room on the disk of \"%1\": %2 free, at least %3 "
                                   "needed")
           .arg(QDir::toNativeSeparators(QFileInfo(spool_file).absolutePath()),
                size_in_words(*free, false), size_in_words(least, true)));
}

QString size_in_words(qint64 bytes, bool up) {
  constexpr qint64 kib = qint64{1} << 10;
  constexpr qint64 mib = kib << 10;
  constexpr qint64 gib = mib << 10;
  bytes = std::max<qint64>(bytes, 0);
  // In whole units, or tenths of them, without overflow for any size.
  const auto counted = [&](qint64 unit, qint64 parts) {
    const qint64 rest = bytes % unit * parts;
    return bytes / unit * parts + rest / unit + (up && rest % unit != 0 ? 1 : 0);
  };
  if (bytes < mib) {
    return QCoreApplication::translate("disk_room", "%1 KiB").arg(counted(kib, 1));
  }
  const bool in_gib = bytes >= gib;
  const qint64 tenths = counted(in_gib ? gib : mib, 10);
  const QString number = QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
  return in_gib ? QCoreApplication::translate("disk_room", "%1 GiB").arg(number)
                : QCoreApplication::translate("disk_room", "%1 MiB").arg(number);
}

}  // namespace quirefold
