/*
 * Asks the operating system about files: whether two paths lead to one file, whether a file is
 * held open, and whether it is marked hidden. The Windows branches pass each path through
 * long_form and work on handles or attribute bits; elsewhere only same_file asks the system,
 * through stat. A question the system cannot answer comes back as false.
 */
#include "platform/file_identity.h"

#ifdef _WIN32
#include "platform/long_path.h"

#include <windows.h>
#else
#include <QFile>

#include <sys/stat.h>
#endif

namespace quirefold {

#ifdef _WIN32

namespace {

// A handle for asking about a file, never in the way of anyone's use.
HANDLE open_to_ask(const QString& path) {
  // The backup flag lets CreateFileW open folders as well, which it otherwise refuses.
  return CreateFileW(long_form(path).c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool same_file(const QString& a, const QString& b) {
  const HANDLE first = open_to_ask(a);
  if (first == INVALID_HANDLE_VALUE) {
    return false;
  }
  const HANDLE second = open_to_ask(b);
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  // A file index is unique only within its volume, so the serial number must match too. Both
  // handles stay open until the comparison is done, since an index may be reused once its file is
  // closed.
  const bool same = second != INVALID_HANDLE_VALUE && GetFileInformationByHandle(first, &one) &&
                    GetFileInformationByHandle(second, &other) &&
                    one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
                    one.nFileIndexHigh == other.nFileIndexHigh &&
                    one.nFileIndexLow == other.nFileIndexLow;
  if (second != INVALID_HANDLE_VALUE) {
    CloseHandle(second);
  }
  CloseHandle(first);
  return same;
}

bool open_in_another_program(const QString& file) {
  // Asked for without any sharing, the file is refused while anyone else
  // has it open.
  const HANDLE handle = CreateFileW(long_form(file).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Only these two errors mean that someone holds the file; a missing file or denied access
    // gives false.
    const DWORD why = GetLastError();
    return why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION;
  }
  CloseHandle(handle);
  return false;
}

#else

bool same_file(const QString& a, const QString& b) {
  struct stat one {};
  struct stat other {};
  // stat follows symbolic links, so a link and its target compare equal.
  return stat(QFile::encodeName(a).constData(), &one) == 0 &&
         stat(QFile::encodeName(b).constData(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

bool open_in_another_program(const QString&) { return false; }

#endif

bool hidden_by_the_system([[maybe_unused]] const QString& path) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(long_form(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
  return false;
#endif
}

bool hide_from_the_system([[maybe_unused]] const QString& path, [[maybe_unused]] bool hidden) {
#ifdef _WIN32
  const std::wstring name = long_form(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  // Only the hidden bit changes: 0x21 (archive, read-only) becomes 0x23 when hiding, and 0x23 goes
  // back to 0x21.
  const DWORD wanted =
      hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
  return wanted == attributes || SetFileAttributesW(name.c_str(), wanted) != 0;
#else
  return true;
#endif
}

}  // namespace quirefold
