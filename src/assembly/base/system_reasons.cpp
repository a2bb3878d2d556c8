/*
 * Words a system error for a report: cause_of sorts the error into a cause, the cause picks a
 * translated sentence, and the system's words follow in brackets or stand alone.
 */
#include "assembly/base/system_reasons.h"

#include "platform/system_error.h"

#include <QCoreApplication>

namespace quirefold {

namespace {

QString sentence_for(system_cause cause) {
  switch (cause) {
    case system_cause::read_only:
      return QCoreApplication::translate("system",
                                         "the disk is read-only, nothing can be saved there");
    case system_cause::disk_full:
      return QCoreApplication::translate("system", "the disk is full");
    case system_cause::permission_denied:
      return QCoreApplication::translate("system",
                                         "permission denied: this user may not do that there");
    case system_cause::in_use:
      return QCoreApplication::translate("system", "the file is in use by another program");
    case system_cause::too_long:
      return QCoreApplication::translate(
          "system",
          "the path is longer than the system takes: move the folder up or shorten names");
    case system_cause::other:
      break;
  }
  // Empty tells system_reason that no sentence fits, so the system's words are used unchanged.
  return {};
}

}  // namespace

QString system_reason(const std::error_code& error) {
  return system_reason(error, QString::fromLocal8Bit(error.message().c_str()));
}

QString system_reason(const std::error_code& error, const QString& system_words) {
  const QString sentence = sentence_for(cause_of(error));
  if (sentence.isEmpty()) {
    return system_words;
  }
  // Both places are filled in one call, so a "%1" or "%2" inside the system's words is not taken
  // for a place to fill.
  return QCoreApplication::translate("system", "%1 (%2)").arg(sentence, system_words);
}

QString file_reason(const QFileDevice& file) {
  std::error_code error = last_system_error();
  // Qt's error kind counts only when the system holds no error code; otherwise the system's code
  // decides.
  if (!error && file.error() == QFileDevice::ResourceError) {
    error = std::make_error_code(std::errc::no_space_on_device);  // Qt's word for it
  }
  return system_reason(error, file.errorString());
}

}  // namespace quirefold
