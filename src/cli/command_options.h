#pragma once

// The command line's options as one table: each row names an option, its
// value, its help and how its value is read. The parser, the usage errors
// and the help are made from it, so that a new option is one row.

#include "assembly/order/page_order.h"
#include "assembly/pdf/document_info.h"
#include "assembly/pdf/page_layout.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace quirefold {

// What the arguments ask for.
struct command_options {
  bool help = false;
  bool version = false;
  std::optional<QString> output;  // -o, as given
  bool every_entry_bookmarked = false;
  bool chapters = false;
  entry_order order = entry_order::number;
  bool reverse = false;
  std::optional<QString> files_from;  // the list's path, "-" for standard input
  bool null_separated = false;        // its paths end in NUL, not a line end
  bool lossless = false;
  page_layout layout{};
  std::optional<QString> title;
  QString author;
  QString subject;
  QString keywords;
  reading_direction direction = reading_direction::left_to_right;
  opening_layout opening = opening_layout::as_reader_likes;
  bool page_labels = false;
  QString recognition_languages;  // empty: no text recognition
  bool rotate_pages = false;
  bool deskew = false;
  std::optional<float> bilevel;  // Sauvola's k; none: pictures keep their colours
  QStringList folders;           // as given, however many
};

struct option_row {
  // Without their dashes, a one-letter name first ("o", "output").
  QStringList names;
  // The value's name in the help; null where the option takes no value.
  QString (*value_name)();
  QString (*help)();
  // Reads the value (empty for an option without one) into `options`,
  // after the rows above it; returns why the value is wrong, naming the
  // option as `typed`, empty when it is right. Null: nothing to read (the
  // option is taken elsewhere).
  QString (*read)(const QString& typed, const QString& value, command_options& options);
  // The value an option that takes one has when given bare, as --ocr;
  // null: a bare option takes the next argument.
  const char* implicit_value = nullptr;
  bool hidden = false;  // works, but the help does not offer it
  // Takes the place of FOLDER: the usage shows it in a form of its own.
  bool instead_of_folder = false;
};

// In the order the help lists them.
std::span<const option_row> option_rows();

// The option as a user types it: "-o", "--page-size".
QString typed_name(const option_row& row);

// The options that `arguments` (the program's path first) ask for; none
// where they are not right (an option unknown, given twice, or with a
// value it cannot take), `error` then saying which and why. Help and the
// version are read without the others' values.
std::optional<command_options> read_options(const QStringList& arguments, QString& error);

// The one line that a usage error shows.
QString usage_line();

// All that --help prints.
QString help_text();

}  // namespace quirefold
