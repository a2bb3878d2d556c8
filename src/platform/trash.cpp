#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#endif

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

#ifdef _WIN32
// The shell's older call, where Qt's (IFileOperation, which Wine lacks)
// fails: only on a volume with a Recycle Bin, as FOF_ALLOWUNDO deletes
// outright where there is none. It does not say where the file went.
bool recycle_by_shell(const QString& path) {
  const std::wstring native =
      QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
  std::wstring root(native.size() + 1, L'\0');
  if (!GetVolumePathNameW(native.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return false;
  }
  SHQUERYRBINFO bin{};
  bin.cbSize = sizeof(bin);
  if (FAILED(SHQueryRecycleBinW(root.c_str(), &bin))) {
    return false;
  }
  // A list of names, each ended by a NUL, and the list by another.
  const std::wstring from = native + L'\0';
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted &&
         !QFileInfo::exists(path);
}
#endif

}  // namespace

trashed_file move_to_trash(const QString& path) {
  trashed_file trashed;
  if (home_trash_ready() && QFile::moveToTrash(path, &trashed.where)) {
    trashed.moved = true;
    return trashed;
  }
#ifdef _WIN32
  trashed.where.clear();
  trashed.moved = QFileInfo::exists(path) && recycle_by_shell(path);
#endif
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
