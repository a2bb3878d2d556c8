#include "platform/session_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace quirefold {

QString session_folder() {
#ifdef _WIN32
  // Windows' runtime location is the home folder, which the user sees.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
#else
  // The shared /tmp would let users take each other's places.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    return {};
  }
  return folder;
}

}  // namespace quirefold
