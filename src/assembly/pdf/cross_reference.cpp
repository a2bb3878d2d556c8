/*
 * Finds, reads and writes the cross-reference of a PDF, which gives the byte offset of each object
 * or marks it free. last_cross_reference takes the offset from the file's tail, read_table lays
 * the table found there over a vector indexed by object number, and write_cross_reference appends
 * a new table or stream at the end of the file. Where several tables are read into one vector, a
 * later call overwrites what an earlier one set. Malformed tables and failed writes end in an
 * exception.
 */
#include "assembly/pdf/cross_reference.h"

#include "assembly/base/failure.h"
#include "assembly/base/system_reasons.h"
#include "platform/system_error.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

namespace quirefold {

namespace {

// The end of a file holds "startxref", its offset and "%%EOF" in less.
constexpr qint64 tail_size = 64;

// A free entry's generation where the object may not be used again.
constexpr int last_generation = 65535;

[[noreturn]] void unreadable() {
  fail(QCoreApplication::translate("output", "the new file's cross-reference cannot be read back"));
}

// A short write counts as a failure too. The system error is cleared first, so that one left by an
// earlier call is not still there when the reason is looked up.
void write_all(QFileDevice& file, const QByteArray& bytes) {
  clear_system_error();
  if (file.write(bytes) != bytes.size()) {
    fail(file_reason(file));
  }
}

// `token` as a whole number, not negative; nullopt where it is not one.
template <typename T>
std::optional<T> number_in(std::string_view token) {
  // The whole token has to be used up: "0000000017" gives 17, while "12x", "-1", an empty token
  // and a number too large for T give nullopt.
  T value{};
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (token.empty() || error != std::errc() || end != token.data() + token.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// The tokens of a table, one after another, from a text without NULs.
class table_tokens {
 public:
  explicit table_tokens(QByteArray text)
      : text_(std::move(text)), rest_(text_.constData()), end_(rest_ + text_.size()) {}

  // Returns an empty view at the end of the text. The views point into text_ and are valid only as
  // long as this object.
  std::string_view next() {
    while (rest_ < end_ && is_white(*rest_)) {
      ++rest_;
    }
    const char* start = rest_;
    while (rest_ < end_ && !is_white(*rest_)) {
      ++rest_;
    }
    return {start, static_cast<size_t>(rest_ - start)};
  }

  template <typename T>
  T number() {
    const std::optional<T> value = number_in<T>(next());
    if (!value) {
      unreadable();
    }
    return *value;
  }

 private:
  static bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  // Declared before the two pointers, which are initialised from it.
  const QByteArray text_;
  const char* rest_;
  const char* end_;
};

// The next free object after each free one, as both forms list them.
std::vector<std::int64_t> free_links(const cross_reference& objects) {
  std::vector<std::int64_t> next(objects.size(), 0);
  std::int64_t later = 0;
  // Going down from the highest number, each free object links to the next higher one and the last
  // links to 0. With 0, 3 and 5 free, next[5] is 0, next[3] is 5 and next[0] is 3.
  for (size_t n = objects.size(); n-- > 0;) {
    if (!objects[n].in_use) {
      next[n] = later;
      later = static_cast<std::int64_t>(n);
    }
  }
  return next;
}

// One section from object 0 on, with unused numbers as free entries. If 3 is the first free object
// after 0, the first line is "0000000003 65535 f ".
QByteArray table_of(const cross_reference& objects) {
  const std::vector<std::int64_t> next = free_links(objects);
  QByteArray text = QByteArrayLiteral("xref\n0 ") + QByteArray::number(objects.size()) + '\n';
  text.reserve(text.size() + static_cast<qsizetype>(objects.size()) * 20);
  for (size_t n = 0; n < objects.size(); ++n) {
    const xref_entry& entry = objects[n];
    char line[32];
    // Twenty bytes, as a table's entries must be.
    std::snprintf(line, sizeof line, "%010lld %05d %c \n",
                  static_cast<long long>(entry.in_use ? entry.offset : next[n]),
                  n == 0 ? last_generation : entry.generation, entry.in_use ? 'n' : 'f');
    text += line;
  }
  return text;
}

// Writes the lowest `width` bytes, highest first: 258 in three bytes is 0, 1, 2. Higher bytes are
// dropped, so the width must suit the value.
void put_big_endian(QByteArray& out, std::uint64_t value, int width) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

// The stream of every object, itself included as the last, at `at`.
QByteArray stream_of(const cross_reference& objects, std::int64_t at,
                     const QByteArray& trailer_entries) {
  const std::vector<std::int64_t> next = free_links(objects);
  std::uint64_t largest = static_cast<std::uint64_t>(at);
  for (const xref_entry& entry : objects) {
    largest = std::max(largest, static_cast<std::uint64_t>(entry.offset));
  }
  int width = 1;
  // The fewest bytes that hold the largest offset: 70000 needs three. Stopping at 8 also keeps the
  // shift below 64 bits.
  while (width < 8 && (largest >> (width * 8)) != 0) {
    ++width;
  }
  QByteArray rows;
  rows.reserve(static_cast<qsizetype>(objects.size()) * (3 + width));
  for (size_t n = 0; n < objects.size(); ++n) {
    const xref_entry& entry = objects[n];
    // A row is one byte for the type, `width` bytes for the offset or free link and two for the
    // generation, as /W declares below.
    rows += entry.in_use ? '\1' : '\0';
    put_big_endian(rows, static_cast<std::uint64_t>(entry.in_use ? entry.offset : next[n]), width);
    put_big_endian(rows, static_cast<std::uint64_t>(n == 0 ? last_generation : entry.generation),
                   2);
  }
  // The caller has already added the stream's own entry, so its number is the last index and /Size
  // counts it.
  const auto self = objects.size() - 1;
  return QByteArray::number(self) + " 0 obj\n<</Type/XRef/Size " +
         QByteArray::number(objects.size()) + "/W[1 " + QByteArray::number(width) + " 2]/Length " +
         QByteArray::number(rows.size()) + trailer_entries + ">>\nstream\n" + rows +
         "\nendstream\nendobj\n";
}

}  // namespace

// Returns -1 where no usable offset is found, including one at or past the end of the file. The
// last "startxref" counts, as a file that was added to may hold several.
std::int64_t last_cross_reference(QFileDevice& file) {
  const qint64 size = file.size();
  const qint64 from = std::max<qint64>(0, size - tail_size);
  if (!file.seek(from)) {
    return -1;
  }
  const QByteArray tail = file.read(size - from);
  const qsizetype mark = tail.lastIndexOf("startxref");
  if (mark < 0) {
    return -1;
  }
  table_tokens tokens(tail.mid(mark + 9));
  const std::optional<std::int64_t> offset = number_in<std::int64_t>(tokens.next());
  return offset && *offset < size ? *offset : -1;
}

void read_table(QFileDevice& file, std::int64_t at, cross_reference& objects) {
  const qint64 size = file.size();
  if (at < 0 || at >= size || !file.seek(at)) {
    unreadable();
  }
  // Only the table and its trailer follow it: entries of changed objects,
  // or of all of them in a first part, twenty bytes each.
  const QByteArray text = file.read(size - at);
  const qsizetype trailer = text.lastIndexOf("trailer");
  if (!text.startsWith("xref") || trailer < 0) {
    unreadable();
  }
  // Skips the word "xref"; the trailer's dictionary is cut off and not read.
  table_tokens tokens(text.left(trailer).mid(4));
  for (;;) {
    const std::string_view first_token = tokens.next();
    if (first_token.empty()) {
      return;
    }
    const std::optional<std::int64_t> start = number_in<std::int64_t>(first_token);
    if (!start) {
      unreadable();
    }
    const std::int64_t first = *start;
    const auto count = tokens.number<std::int64_t>();
    // Every entry takes at least 6 bytes of the text, which bounds count.
    if (count > text.size() / 6 || first > (std::int64_t{1} << 23)) {
      unreadable();
    }
    // Only ever grows, so entries from a table read before stay unless this one lists them. A
    // section "3 2" fills objects 3 and 4.
    if (objects.size() < static_cast<size_t>(first + count)) {
      objects.resize(static_cast<size_t>(first + count));
    }
    for (std::int64_t n = first; n < first + count; ++n) {
      xref_entry entry;
      entry.offset = tokens.number<std::int64_t>();
      entry.generation = tokens.number<int>();
      const std::string_view type = tokens.next();
      if (type != "n" && type != "f") {
        unreadable();
      }
      entry.in_use = type == "n";
      if (!entry.in_use) {
        // In a free entry this field is the number of the next free object, not a position. It is
        // cleared so that it is not taken for an offset later; free_links works the links out
        // anew.
        entry.offset = 0;
      }
      objects[static_cast<size_t>(n)] = entry;
    }
  }
}

// Resets entries in use that start at or after `from`, but keeps the vector's length and so every
// object's number. With 5000, an object at 5000 goes and one at 4999 stays.
void forget_from(cross_reference& objects, std::int64_t from) {
  for (xref_entry& entry : objects) {
    if (entry.in_use && entry.offset >= from) {
      entry = xref_entry{};
    }
  }
}

void write_cross_reference(QFileDevice& file, cross_reference& objects,
                           const QByteArray& trailer_entries, xref_form form) {
  if (objects.empty()) {
    objects.resize(1);
  }
  // Object 0 is no real object but the head of the free list.
  objects[0] = xref_entry{};
  const qint64 at = file.size();
  if (!file.seek(at)) {
    fail(file.errorString());
  }
  // A table is written only if every offset, and the table's own position, is within its limit; a
  // single one beyond it makes the whole a stream.
  const bool table =
      form == xref_form::fitting &&
      std::all_of(objects.begin(), objects.end(),
                  [](const xref_entry& entry) { return entry.offset <= max_table_offset; }) &&
      at <= max_table_offset;
  if (table) {
    write_all(file, table_of(objects) + "trailer\n<</Size " + QByteArray::number(objects.size()) +
                        trailer_entries + ">>\n");
  } else {
    // The stream takes the next object number and lists itself, so the caller's vector is one
    // longer afterwards.
    objects.push_back({at, 0, true});
    write_all(file, stream_of(objects, at, trailer_entries));
  }
  // The offset that last_cross_reference reads back; even with 19 digits these lines fit into the
  // tail it looks at.
  write_all(file, "startxref\n" + QByteArray::number(at) + "\n%%EOF\n");
}

}  // namespace quirefold
