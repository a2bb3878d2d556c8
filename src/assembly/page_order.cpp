#include "assembly/page_order.h"

#include "assembly/base/failure.h"
#include "assembly/base/system_reasons.h"
#include "assembly/page_key.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace quirefold {

namespace {

namespace fs = std::filesystem;

// Qt strings to and from the platform's native path strings: wide on
// Windows, bytes in the locale's encoding elsewhere. Templates, so that
// only the branch of this platform's string type is compiled.
template <typename Native = fs::path::string_type>
fs::path to_native_path(const QString& path) {
  if constexpr (std::is_same_v<Native, std::wstring>) {
    return fs::path(path.toStdWString());
  } else {
    return fs::path(QFile::encodeName(path).toStdString());
  }
}

template <typename Native = fs::path::string_type>
QString from_native_path(const fs::path& path) {
  const Native& native = path.native();
  if constexpr (std::is_same_v<Native, std::wstring>) {
    return QString::fromStdWString(native);
  } else {
    return QFile::decodeName(QByteArray::fromStdString(native));
  }
}

[[noreturn]] void cannot_list(const QString& folder, const std::error_code& error) {
  fail(QCoreApplication::translate("page_order", "cannot list the folder \"%1\": %2")
           .arg(QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder),
                system_reason(error)));
}

// std::filesystem reports why a folder cannot be listed; Qt's listing
// returns an empty list for a missing or unreadable folder instead.
QStringList list_names(const QString& folder) {
  const fs::path where = folder.isEmpty() ? fs::path(".") : to_native_path(folder);
  std::error_code error;
  fs::directory_iterator it(where, error);
  if (error) {
    cannot_list(folder, error);
  }
  QStringList names;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    names.append(from_native_path(it->path().filename()));
  }
  if (error) {
    cannot_list(folder, error);
  }
  return names;
}

QString entry_path(const QString& folder, const QString& name) {
  if (folder.isEmpty()) {
    return name;
  }
  return QDir::toNativeSeparators(QDir(QDir::cleanPath(folder)).filePath(name));
}

// Tells the entries that are one existing file, compared as files: by the
// system's identity of the file, whatever path or link leads there.
class same_file_as {
 public:
  explicit same_file_as(const QString& file) {
    std::error_code error;
    if (!file.isEmpty() && fs::exists(to_native_path(file), error)) {
      file_ = to_native_path(file);
    }
  }
  bool operator()(const QString& entry) const {
    std::error_code error;
    return !file_.empty() && fs::equivalent(to_native_path(entry), file_, error);
  }

 private:
  fs::path file_;
};

[[noreturn]] void would_replace(const QString& entry) {
  fail(QCoreApplication::translate("page_order",
                                   "the entry \"%1\" is the output file itself: writing the PDF "
                                   "would replace it")
           .arg(entry));
}

}  // namespace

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
      would_replace(entry);
    }
    keyed.emplace_back(stem_key(entry), std::move(entry));
  }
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
