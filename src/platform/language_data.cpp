/*
 * Works the folder out afresh on each call without checking that it exists; on Windows the
 * application object must exist first.
 */
#include "platform/language_data.h"

#include <QCoreApplication>
#include <QDir>

namespace quirefold {

QString language_data_folder() {
#ifdef _WIN32
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessdata"));
#else
  const QString named = qEnvironmentVariable("TESSDATA_PREFIX");
  return named.isEmpty() ? QStringLiteral("/usr/share/tesseract-ocr/5/tessdata") : named;
#endif
}

}  // namespace quirefold
