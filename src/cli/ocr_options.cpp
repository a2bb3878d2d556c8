/*
 * Checks the requested recognition languages against those installed in a folder and words the
 * refusal. An empty string means that nothing is missing.
 */
#include "cli/ocr_options.h"

#include "assembly/recognition/text_recognition.h"

#include <QCoreApplication>
#include <QDir>

namespace quirefold {

QString read_ocr(const QString& option, const QString& languages, const QString& folder) {
  const QStringList missing = missing_languages(languages, folder);
  if (missing.isEmpty()) {
    return {};
  }
  // Looked up only once something is missing, since the list serves the message alone; when it is
  // empty, a separate sentence avoids ending on a bare colon.
  const QStringList installed = installed_languages(folder);
  const QString where = QDir::toNativeSeparators(folder);
  const QString unknown = missing.join(QStringLiteral(", "));
  return installed.isEmpty()
             ? QCoreApplication::translate(
                   "cli", "%1: the language %2 is not installed, and no language is (in %3)")
                   .arg(option, unknown, where)
             : QCoreApplication::translate(
                   "cli", "%1: the language %2 is not installed; installed in %3: %4")
                   .arg(option, unknown, where, installed.join(QStringLiteral(", ")));
}

}  // namespace quirefold
