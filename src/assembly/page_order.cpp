/*
 * Turns a folder's listing into the page sequence of a run. Each name is joined to the folder,
 * compared with the output file, then keyed by the number in its stem and sorted. The comparison
 * has to come before the key: stem_key throws on a stem that is no number, and an output called
 * book.pdf must be skipped, not reported. page_entry_that_is looks only for the clash, so names
 * without a number do not make it fail.
 */
#include "assembly/page_order.h"

#include "assembly/base/failure.h"
#include "assembly/base/system_reasons.h"
#include "assembly/page_key.h"
#include "platform/file_identity.h"
#include "platform/folder_listing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace quirefold {

namespace {

[[noreturn]] void cannot_list(const QString& folder, const std::error_code& error) {
  // An empty folder stands for the working directory, so its path is shown instead of empty
  // quotes.
  fail(QCoreApplication::translate("page_order", "cannot list the folder \"%1\": %2")
           .arg(QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder),
                system_reason(error)));
}

QStringList list_names(const QString& folder) {
  std::error_code error;
  QStringList names = list_folder(folder, error);
  if (error) {
    cannot_list(folder, error);
  }
  return names;
}

QString entry_path(const QString& folder, const QString& name) {
  if (folder.isEmpty()) {
    return name;
  }
  // Cleaning first lets "scans/./a/" and "scans/a" give the same entry, such as scans/a/1.png.
  return QDir::toNativeSeparators(QDir(QDir::cleanPath(folder)).filePath(name));
}

// Tells the entries that are one existing file, compared as files: by the
// system's identity of the file, whatever path or link leads there.
class same_file_as {
 public:
  // A missing file is no entry: not asked about for each of them.
  explicit same_file_as(const QString& file)
      : file_(!file.isEmpty() && QFileInfo::exists(file) ? file : QString()) {}
  bool operator()(const QString& entry) const {
    return !file_.isEmpty() && same_file(entry, file_);
  }

 private:
  QString file_;
};

}  // namespace

void refuse_output_entry(const QString& entry) {
  fail(QCoreApplication::translate("page_order",
                                   "the entry \"%1\" is the output file itself: writing the PDF "
                                   "would replace it")
           .arg(entry));
}

QStringList page_order(const QString& folder) { return page_order(folder, QString()); }

QString page_entry_that_is(const QString& folder, const QString& output) {
  const same_file_as is_output(output);
  for (const QString& name : list_names(folder)) {
    if (QString entry = entry_path(folder, name); is_output(entry) && has_page_number(entry)) {
      return entry;
    }
  }
  return {};
}

QStringList page_order(const QString& folder, const QString& output) {
  const same_file_as is_output(output);
  std::vector<std::pair<page_key, QString>> keyed;
  for (const QString& name : list_names(folder)) {
    QString entry = entry_path(folder, name);
    if (is_output(entry)) {
      if (!has_page_number(entry)) {
        continue;
      }
      refuse_output_entry(entry);
    }
    // std::move is only a cast here: the key is read from the entry before emplace_back moves the
    // string into the pair.
    keyed.emplace_back(stem_key(entry), std::move(entry));
  }
  // Numeric order puts 9.png before 10.png. 2.png and 02.png have equal keys, so only a stable
  // sort keeps them in listing order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList entries;
  entries.reserve(static_cast<qsizetype>(keyed.size()));
  for (auto& [key, entry] : keyed) {
    entries.append(std::move(entry));
  }
  return entries;
}

}  // namespace quirefold
