/*
 * Lists a folder whole or not at all: a failure midway drops the names gathered so far, so an
 * empty list with `error` clear means an empty folder. Windows runs a wildcard search over the
 * long form of the path, the other systems a directory_iterator.
 */
#include "platform/folder_listing.h"

#ifdef _WIN32
#include "platform/long_path.h"

#include <windows.h>
#else
#include <QFile>

#include <filesystem>
#endif

namespace quirefold {

#ifdef _WIN32

QStringList list_folder(const QString& folder, std::error_code& error) {
  error.clear();
  std::wstring pattern = long_form(folder);
  if (pattern.back() != L'\\') {
    pattern += L'\\';
  }
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  QStringList names;
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root may hold nothing at all, not even "." and "..".
    if (const DWORD why = GetLastError(); why != ERROR_FILE_NOT_FOUND) {
      error = {static_cast<int>(why), std::system_category()};
    }
    return names;
  }
  do {
    const QString name = QString::fromWCharArray(found.cFileName);
    if (name != QLatin1String(".") && name != QLatin1String("..")) {
      names.append(name);
    }
  } while (FindNextFileW(search, &found));
  // FindNextFileW returns zero at the end and on failure alike; only the last error tells them
  // apart, and it is read before FindClose can change it.
  if (const DWORD why = GetLastError(); why != ERROR_NO_MORE_FILES) {
    error = {static_cast<int>(why), std::system_category()};
    names.clear();
  }
  FindClose(search);
  return names;
}

#else

QStringList list_folder(const QString& folder, std::error_code& error) {
  namespace fs = std::filesystem;
  const fs::path where(folder.isEmpty() ? std::string(".")
                                        : QFile::encodeName(folder).toStdString());
  QStringList names;
  fs::directory_iterator it(where, error);
  // increment(error) reports a failed read where ++ would throw.
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    names.append(QFile::decodeName(QByteArray::fromStdString(it->path().filename().native())));
  }
  if (error) {
    names.clear();
  }
  return names;
}

#endif

}  // namespace quirefold
