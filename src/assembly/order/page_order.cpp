/*
 * Lists a folder and puts its entries in order by page number, name or time, while keeping the
 * run's own output file from being taken for input. order_entries chooses between two ways:
 * page_order is strict and gathers every name that is no number, for refuse_names to report at
 * once, and order_by_keys takes any name but drops hidden entries and files with junk content.
 * Both build paths with entry_path, recognise the output through same_file_as and sort stably, so
 * that equal keys keep their listing order. The entry_that_is functions only look for the output
 * among the entries.
 */
#include "assembly/order/page_order.h"

#include "assembly/base/failure.h"
#include "assembly/base/system_reasons.h"
#include "assembly/order/name_order.h"
#include "assembly/readers/capture_time.h"
#include "platform/file_identity.h"
#include "platform/folder_listing.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace quirefold {

namespace {

// A names_not_numbered report names so many entries, then counts the rest.
constexpr qsizetype named_offenders = 10;

// An empty folder means the working directory, so the message shows that path instead of empty
// quotes.
[[noreturn]] void cannot_list(const QString& folder, const std::error_code& error) {
  fail(QCoreApplication::translate("page_order", "cannot list the folder \"%1\": %2")
           .arg(QDir::toNativeSeparators(folder.isEmpty() ? QDir::currentPath() : folder),
                system_reason(error)));
}

// An error discards whatever names came back, so that a partial listing is never put in order.
QStringList list_names(const QString& folder) {
  std::error_code error;
  QStringList names = list_folder(folder, error);
  if (error) {
    cannot_list(folder, error);
  }
  return names;
}

// Cleaning the path first gives one form for all entries: "scans//a/" and "2.png" make
// "scans/a/2.png", with backslashes on Windows. An empty folder leaves the bare name.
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
  // A missing file is no entry: not asked about for each of them.
  explicit same_file_as(const QString& file)
      : file_(!file.isEmpty() && QFileInfo::exists(file) ? file : QString()) {}
  // With no output, or one that does not exist yet, file_ is empty and nothing matches, without
  // asking the system about the entry.
  bool operator()(const QString& entry) const {
    return !file_.isEmpty() && same_file(entry, file_);
  }

 private:
  QString file_;
};

QString translated(const char* text) { return QCoreApplication::translate("page_order", text); }

bool has_letter(const QList<uint>& text, qsizetype from, qsizetype to) {
  for (qsizetype at = from; at < to; ++at) {
    if (QChar::isLetter(text[at])) {
      return true;
    }
  }
  return false;
}

bool is_digit(uint c) { return QChar::category(c) == QChar::Number_DecimalDigit; }

// Past the white space from `from`, or back over it before `to`.
qsizetype skip_space(const QList<uint>& text, qsizetype from, qsizetype end) {
  while (from < end && QChar::isSpace(text[from])) {
    ++from;
  }
  return from;
}

qsizetype skip_space_back(const QList<uint>& text, qsizetype begin, qsizetype to) {
  while (to > begin && QChar::isSpace(text[to - 1])) {
    --to;
  }
  return to;
}

// What is wrong with `name`, which is no page number, in words that are
// true of it: what is around its number, or what left it there.
QString why_not_a_page_number(const QString& name, bool folder) {
  // Asked first, so that a hidden entry is described as such and not by the characters around a
  // number its name may hold.
  if (const std::optional<hidden_kind> hidden = hidden_entry(name)) {
    switch (*hidden) {
      case hidden_kind::macos:
        return folder ? translated(QT_TRANSLATE_NOOP(
                            "page_order", "it is a folder that macOS leaves in archives"))
                      : translated(QT_TRANSLATE_NOOP("page_order",
                                                     "it is a hidden file that macOS leaves"));
      case hidden_kind::windows:
        return translated(
            QT_TRANSLATE_NOOP("page_order", "it is a hidden file that Windows leaves"));
      case hidden_kind::other:
        return translated(QT_TRANSLATE_NOOP("page_order", "it is a hidden file"));
    }
  }
  const QString stem = name_stem(name);
  QString plain = stem;
  // A second try without underscores shows whether they alone were at fault: "1__2" becomes "12",
  // which parses, while "a_1" becomes "a1" and goes on to the checks below.
  plain.remove(QLatin1Char('_'));
  try {
    parse_page_number(plain);
    // Looked up under "page_key", where the parser's own wording of this reason is marked for
    // translation.
    return QCoreApplication::translate("page_key", "an underscore must stand between two digits");
  } catch (const not_a_page_number&) {
  }
  const QList<uint> text = stem.toUcs4();
  const qsizetype end = text.size();
  const auto first = std::find_if(text.begin(), text.end(), is_digit);
  if (first == text.end()) {
    return std::any_of(text.begin(), text.end(),
                       [](uint c) { return is_chinese_numeral(static_cast<char32_t>(c)); })
               ? translated(QT_TRANSLATE_NOOP("page_order",
                                              "it writes its number in Chinese numerals, not "
                                              "digits"))
               : translated(QT_TRANSLATE_NOOP("page_order", "it has no number"));
  }
  const qsizetype digit = first - text.begin();
  // The number: digits, single underscores between them.
  qsizetype after = digit;
  // An underscore is taken only with a digit right after it. In "a12_3b" the number runs from
  // index 1 up to, not including, 5; in "12_" it ends before the underscore, which then counts as
  // text after the number.
  while (after < end && (is_digit(text[after]) || (text[after] == '_' && after + 1 < end &&
                                                   is_digit(text[after + 1]) && after > digit))) {
    ++after;
  }
  // The text before the number is [begin, before), without the white space at either end. For " p
  // 12" that is [1, 2), the "p"; where only white space precedes the digits, both ends meet and
  // there is no prefix.
  const qsizetype begin = skip_space(text, 0, digit);
  qsizetype before = skip_space_back(text, begin, digit);
  // A sign right before the digits belongs to the number.
  if (before == digit && before - begin == 1 && (text[begin] == '+' || text[begin] == '-')) {
    // An empty prefix lets "-12a" be blamed on the letter after it. In "- 12" a space parts the
    // sign from the digits, so the sign stays a prefix, as the parser does not take it either.
    before = begin;
  }
  const qsizetype rest = skip_space(text, after, end);
  const bool prefix = before > begin;
  const bool suffix = rest < end;
  // Comes before the prefix and suffix checks, since a name such as "scan 3 of 12" would otherwise
  // be described by the characters around its first number.
  if (std::any_of(text.begin() + after, text.end(), is_digit)) {
    return translated(QT_TRANSLATE_NOOP("page_order", "it has more than one number"));
  }
  if (prefix && suffix) {
    return translated(QT_TRANSLATE_NOOP("page_order", "it has other characters around its number"));
  }
  if (prefix) {
    return has_letter(text, begin, before)
               ? translated(QT_TRANSLATE_NOOP("page_order", "it has letters before its number"))
               : translated(
                     QT_TRANSLATE_NOOP("page_order", "it has other characters before its number"));
  }
  if (suffix) {
    return has_letter(text, rest, end)
               ? translated(QT_TRANSLATE_NOOP("page_order", "it has letters after its number"))
               : translated(
                     QT_TRANSLATE_NOOP("page_order", "it has other characters after its number"));
  }
  return translated(QT_TRANSLATE_NOOP("page_order", "it is not written as a whole number"));
}

// The path goes into the message, the bare name is what is sorted and explained; the folder flag
// matters to both the name key and the wording.
struct offender {
  QString entry;
  QString name;
  bool folder = false;
};

// Throws for at least one offender. They are sorted before anything is written, so that the ten
// named are the first in name order. The exception carries all their paths, also those the message
// merely counts.
[[noreturn]] void refuse_names(std::vector<offender> offenders) {
  std::stable_sort(offenders.begin(), offenders.end(), [](const offender& a, const offender& b) {
    return entry_name_key(a.name, a.folder) < entry_name_key(b.name, b.folder);
  });
  QStringList entries;
  for (const offender& o : offenders) {
    entries.append(o.entry);
  }
  const auto count = static_cast<qsizetype>(offenders.size());
  // A single offender gets one sentence, in the wording of stem_key but with a closer reason.
  if (count == 1) {
    const offender& o = offenders.front();
    throw names_not_numbered(QCoreApplication::translate(
                                 "page_key", "entry \"%1\": its name must be a page number, but %2")
                                 .arg(o.entry, why_not_a_page_number(o.name, o.folder)),
                             entries);
  }
  QStringList lines{
      QCoreApplication::translate("page_order", "%1 entries have names that are not page numbers:")
          .arg(count)};
  for (qsizetype i = 0; i < std::min(count, named_offenders); ++i) {
    const offender& o = offenders[static_cast<size_t>(i)];
    lines.append(QCoreApplication::translate("page_order", "entry \"%1\": %2")
                     .arg(o.entry, why_not_a_page_number(o.name, o.folder)));
  }
  // Twelve offenders give the heading, ten entries and "and 2 more".
  if (count > named_offenders) {
    lines.append(
        QCoreApplication::translate("page_order", "and %1 more").arg(count - named_offenders));
  }
  throw names_not_numbered(lines.join(QLatin1Char('\n')), entries);
}

// The first bytes of a regular file, where it can be read: a pipe or a
// device would block, and one that cannot be read is left to the run.
QByteArray file_head(const QFileInfo& info) {
  QFile file(info.filePath());
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    return {};
  }
  return file.read(static_cast<qint64>(junk_head_size));
}

// A view, not a copy: `bytes` must outlive the span and stay unchanged while it is used.
std::span<const unsigned char> as_bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()),
          static_cast<size_t>(bytes.size())};
}

// The time a regular file records for `taken`; mapped, since the EXIF of
// a HEIF may lie anywhere in it and a PDF's dictionary at its end.
std::optional<std::int64_t> recorded_time(const QFileInfo& info) {
  QFile file(info.filePath());
  // An empty file has nothing to map and no time to find.
  if (!info.isFile() || info.size() == 0 || !file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  // The mapping ends with `file`, so the time has to be worked out before this function returns.
  if (const uchar* data = file.map(0, file.size())) {
    return capture_time({data, static_cast<size_t>(file.size())});
  }
  // Mapping can fail for a file that can still be read, so the whole content is read instead.
  const QByteArray bytes = file.readAll();
  return capture_time(as_bytes(bytes));
}

struct keyed_entry {
  // Entries without a time go after those with one.
  bool timeless = false;
  // Stays 0 for every entry under the name order, which makes the sort fall through to the names.
  std::int64_t time = 0;
  name_key name;
  QString entry;
};

// Each listed name is either dropped, reported in `skipped` or given a key. The time is filled in
// only for the orders that use one, so one comparison serves them all.
ordered_entries order_by_keys(const QString& folder, const QString& output, entry_order order) {
  const same_file_as is_output(output);
  ordered_entries ordered;
  std::vector<keyed_entry> keyed;
  for (const QString& name : list_names(folder)) {
    QString entry = entry_path(folder, name);
    // Tested before the content is opened, so that the output and hidden entries are neither read
    // nor reported.
    if (is_output(entry) || hidden_entry(name) || hidden_by_the_system(entry)) {
      continue;
    }
    const QFileInfo info(entry);
    const bool folder_entry = info.isDir();
    if (!folder_entry) {
      // The bytes from file_head live until this call is over, which is as long as the span over
      // them is needed.
      if (const std::optional<junk_kind> junk = junk_content(as_bytes(file_head(info)))) {
        ordered.skipped.push_back({entry, *junk, skipped_text(entry, *junk)});
        continue;
      }
    }
    // The path is moved away here; what follows goes by `info`, which keeps its own.
    keyed_entry key{false, 0, entry_name_key(name, folder_entry), std::move(entry)};
    if (order == entry_order::modified) {
      key.time = info.lastModified().toMSecsSinceEpoch();
    } else if (order == entry_order::taken) {
      // A folder is never opened for a time and counts as one that records none.
      const std::optional<std::int64_t> taken = folder_entry ? std::nullopt : recorded_time(info);
      key.timeless = !taken;
      key.time = taken.value_or(0);
    }
    keyed.push_back(std::move(key));
  }
  // The flag decides before the times do, so the 0 that stands in for a lacking time is never
  // weighed against a real one. Two timeless entries both hold 0 and go on to their names.
  std::stable_sort(keyed.begin(), keyed.end(), [](const keyed_entry& a, const keyed_entry& b) {
    if (a.timeless != b.timeless) {
      // The flags differ here, so b being timeless means that a has a time and goes first.
      return b.timeless;
    }
    if (a.time != b.time) {
      return a.time < b.time;
    }
    return a.name < b.name;
  });
  for (keyed_entry& key : keyed) {
    ordered.entries.append(std::move(key.entry));
  }
  return ordered;
}

}  // namespace

void refuse_output_entry(const QString& entry) {
  fail(QCoreApplication::translate("page_order",
                                   "the entry \"%1\" is the output file itself: writing the PDF "
                                   "would replace it")
           .arg(entry));
}

// An empty output matches no entry, so nothing is left out or refused on its account.
QStringList page_order(const QString& folder) { return page_order(folder, QString()); }

QString page_entry_that_is(const QString& folder, const QString& output) {
  return entry_that_is(folder, output, entry_order::number);
}

// Goes on past a match that does not count, because the folder may hold the same file twice: with
// "out.pdf" and "7.pdf" linked to one file, the number order passes over the first and returns the
// second.
QString entry_that_is(const QString& folder, const QString& output, entry_order order) {
  const same_file_as is_output(output);
  for (const QString& name : list_names(folder)) {
    QString entry = entry_path(folder, name);
    if (!is_output(entry)) {
      continue;
    }
    if (order == entry_order::number ? has_page_number(entry) : !hidden_entry(name)) {
      return entry;
    }
  }
  return {};
}

// Returns the path as the caller gave it, the first match where there are several.
QString given_entry_that_is(const QStringList& entries, const QString& output) {
  const same_file_as is_output(output);
  for (const QString& entry : entries) {
    if (is_output(entry)) {
      return entry;
    }
  }
  return {};
}

// Bad names are collected over the whole listing and reported together, but an output entry with a
// page number fails at once, even if bad names were found before it.
QStringList page_order(const QString& folder, const QString& output) {
  const same_file_as is_output(output);
  std::vector<std::pair<page_key, QString>> keyed;
  std::vector<offender> offenders;
  for (const QString& name : list_names(folder)) {
    QString entry = entry_path(folder, name);
    if (is_output(entry)) {
      if (!has_page_number(entry)) {
        continue;
      }
      refuse_output_entry(entry);
    }
    try {
      // The path is not moved, because the handler below still needs it when stem_key throws.
      keyed.emplace_back(stem_key(entry), entry);
    } catch (const not_a_page_number&) {
      // Found out before the path is moved into the offender.
      const bool folder_entry = QFileInfo(entry).isDir();
      offenders.push_back({std::move(entry), name, folder_entry});
    }
  }
  if (!offenders.empty()) {
    refuse_names(std::move(offenders));
  }
  // Only the numbers are compared: -2, 1 and 10 come in that order, while "01.png" and "1.png"
  // share the key 1 and stay as listed.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList entries;
  entries.reserve(static_cast<qsizetype>(keyed.size()));
  for (auto& [key, entry] : keyed) {
    entries.append(std::move(entry));
  }
  return entries;
}

ordered_entries order_entries(const QString& folder, const QString& output, entry_order order,
                              bool reverse) {
  ordered_entries ordered = order == entry_order::number
                                ? ordered_entries{page_order(folder, output), {}}
                                : order_by_keys(folder, output, order);
  // Turns round ties as well, and brings entries without a time to the front; `skipped` keeps its
  // listing order.
  if (reverse) {
    std::reverse(ordered.entries.begin(), ordered.entries.end());
  }
  return ordered;
}

}  // namespace quirefold
