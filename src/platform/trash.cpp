#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace quirefold {

namespace {

// Where the trash keeps how to restore `trashed`.
QString restore_record_of(const QFileInfo& trashed) {
#ifdef _WIN32
  // The Recycle Bin keeps $Rxxxxxx.ext and, beside it, $Ixxxxxx.ext.
  QString name = trashed.fileName();
  if (!name.startsWith(QLatin1String("$R"))) {
    return {};
  }
  name[1] = QLatin1Char('I');
  return trashed.dir().filePath(name);
#else
  // A freedesktop Trash holds files/NAME and info/NAME.trashinfo.
  QDir trash = trashed.dir();
  if (!trash.cdUp()) {
    return {};
  }
  return trash.filePath(QStringLiteral("info/") + trashed.fileName() +
                        QStringLiteral(".trashinfo"));
#endif
}

// Whether the home trash is there for QFile::moveToTrash, made where
// missing. Qt 6.4 takes a home trash it cannot make for the working
// directory, and would make files/ and info/ there, the file in them.
bool home_trash_ready() {
#ifdef _WIN32
  return true;
#else
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) {
    return false;
  }
  const QString trash = QDir(data).filePath(QStringLiteral("Trash"));
  if (QFileInfo(trash).isDir()) {
    return true;
  }
  return QDir().mkpath(trash) &&
         QFile::setPermissions(
             trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
}

}  // namespace

QString move_to_trash(const QString& path) {
  QString trashed;
  if (!home_trash_ready() || !QFile::moveToTrash(path, &trashed)) {
    return {};
  }
  return trashed;
}

bool put_back_from_trash(const QString& trashed, const QString& original) {
  const QFileInfo in_trash(trashed);
  std::error_code error;
  std::filesystem::rename(in_trash.filesystemFilePath(), QFileInfo(original).filesystemFilePath(),
                          error);
  if (error) {
    return false;
  }
  if (const QString record = restore_record_of(in_trash); !record.isEmpty()) {
    std::filesystem::remove(QFileInfo(record).filesystemFilePath(), error);
  }
  return true;
}

}  // namespace quirefold
