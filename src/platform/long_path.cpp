/*
 * Makes a path absolute and clean with backslashes first, then prefixes it, since the system
 * resolves nothing behind the prefix.
 */
#include "platform/long_path.h"

#ifdef _WIN32

#include <QDir>

namespace quirefold {

std::wstring long_form(const QString& path) {
  const QString prefix = QStringLiteral("\\\\?\\");
  const QString native = QDir::toNativeSeparators(QDir::cleanPath(
      QDir::current().absoluteFilePath(path.isEmpty() ? QStringLiteral(".") : path)));
  if (native.startsWith(prefix) || native.startsWith(QStringLiteral("\\\\.\\"))) {
    return native.toStdWString();
  }
  // A share swaps its two leading backslashes for the UNC form: \\server\share becomes
  // \\?\UNC\server\share.
  if (native.startsWith(QStringLiteral("\\\\"))) {
    return (prefix + QStringLiteral("UNC\\") + native.mid(2)).toStdWString();
  }
  return (prefix + native).toStdWString();
}

}  // namespace quirefold

#endif
