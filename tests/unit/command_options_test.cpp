// The table of the command line's options: what it reads, the usage errors
// it makes, the help and the manual page it keeps in step.

#include "cli/command_options.h"
#include "assembly/base/language.h"
#include "cli/terminal_line.h"
#include "support.h"

#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

// Checks the parser, the help and the manual page against the rows of `option_rows()`, so that a
// new row is covered by most tests without being named in them. Argument lists pass through
// `with_program`, because `read_options` expects the program's name in front, as in argv. It
// returns an empty optional and fills `error` when it refuses a command line. The interface
// language is shared by the whole process, so the test that changes it sets it back before it
// checks anything.
QStringList with_program(QStringList arguments) {
  arguments.prepend(QStringLiteral("quirefold"));
  return arguments;
}

// A value each option with a value takes.
QString value_for(const option_row& row) {
  // The last name of a row is the key here. An option that does not accept the plain "5" at the
  // end needs a branch of its own.
  const QString name = row.names.back();
  if (name == u"page-size") {
    return QStringLiteral("a4");
  }
  if (name == u"orientation") {
    return QStringLiteral("auto");
  }
  if (name == u"fit") {
    return QStringLiteral("fill");
  }
  if (name == u"margin") {
    return QStringLiteral("1mm");
  }
  if (name == u"ocr") {
    return QStringLiteral("eng");
  }
  if (name == u"bilevel") {
    return QStringLiteral("0.4");
  }
  return QStringLiteral("5");
}

TEST(command_options, refuse_every_option_with_a_value_given_twice) {
  for (const option_row& row : option_rows()) {
    // Options without a value have nothing to repeat. --ocr is left out because its value is
    // optional: "eng" as a separate argument would be read as a folder.
    if (row.value_name == nullptr || row.read == nullptr || row.names.back() == u"ocr") {
      continue;
    }
    const QString typed = typed_name(row);
    QString error;
    EXPECT_FALSE(read_options(with_program({typed, value_for(row), typed, value_for(row)}), error))
        << typed.toStdString();
    EXPECT_EQ(error, typed + QStringLiteral(" given more than once"));
  }
}

TEST(command_options, read_what_each_option_asks_for) {
  QString error;
  // "--title=" gives an empty title on purpose, and "pics" follows an option that takes no value,
  // so it has to be read as the folder.
  const auto options = read_options(
      with_program({QStringLiteral("-o"), QStringLiteral("book.pdf"), QStringLiteral("--bookmarks"),
                    QStringLiteral("--chapters"), QStringLiteral("--lossless"),
                    QStringLiteral("--title="), QStringLiteral("--max-dpi"), QStringLiteral("150"),
                    QStringLiteral("--rotate-pages"), QStringLiteral("--deskew"),
                    QStringLiteral("pics")}),
      error);
  // The options are dereferenced below, so a refusal must end the test here.
  ASSERT_TRUE(options) << error.toStdString();
  EXPECT_EQ(options->output, QStringLiteral("book.pdf"));
  EXPECT_TRUE(options->every_entry_bookmarked);
  EXPECT_TRUE(options->chapters);
  EXPECT_TRUE(options->lossless);
  // True only if a title was given and is empty. That differs from the plain command line below,
  // where no title is set at all.
  EXPECT_EQ(options->title, QString());
  EXPECT_EQ(options->layout.reduction.max_dpi, 150.0f);
  EXPECT_EQ(options->folders, QStringList{QStringLiteral("pics")});
  EXPECT_TRUE(options->recognition_languages.isEmpty());
  EXPECT_TRUE(options->rotate_pages);
  EXPECT_TRUE(options->deskew);

  const auto plain = read_options(with_program({QStringLiteral("pics")}), error);
  ASSERT_TRUE(plain) << error.toStdString();
  EXPECT_FALSE(plain->output);
  EXPECT_FALSE(plain->title);
  EXPECT_FALSE(plain->rotate_pages);
  EXPECT_FALSE(plain->deskew);
  EXPECT_FALSE(plain->chapters);
}

// Help is help whatever else is wrong; the values are not read then.
TEST(command_options, help_and_version_before_the_values) {
  QString error;
  for (const char* asked : {"--help", "-h", "--help-all", "--version", "-v"}) {
    // "x" is no valid value for --dpi, so this would be refused if values were read before help
    // and version were looked for.
    const auto options = read_options(
        with_program({QString::fromLatin1(asked), QStringLiteral("--dpi"), QStringLiteral("x")}),
        error);
    ASSERT_TRUE(options) << asked << ": " << error.toStdString();
    EXPECT_TRUE(options->help || options->version) << asked;
  }
  // Without a request for help an unknown option is refused, and the message has to name it.
  EXPECT_FALSE(read_options(with_program({QStringLiteral("--colour")}), error));
  EXPECT_TRUE(error.contains(QStringLiteral("colour"))) << error.toStdString();
}

// A bare --ocr takes its default, not the next argument (the folder).
TEST(command_options, a_bare_ocr_leaves_the_folder_a_folder) {
  QString error;
  const auto options =
      read_options(with_program({QStringLiteral("--ocr"), QStringLiteral("eng")}), error);
  if (!options) {
    GTEST_SKIP() << "the default languages are not installed: " << error.toStdString();
  }
  // Had "eng" been taken as the value of --ocr, there would be no folder and the languages would
  // be "eng" alone.
  EXPECT_EQ(options->folders, QStringList{QStringLiteral("eng")});
  EXPECT_EQ(options->recognition_languages, QStringLiteral("chi_sim+eng"));
}

// In every language, every line fits a terminal of 80 columns, and every
// option offered is named in the list and in the usage line.
TEST(command_options, the_help_fits_80_columns_and_offers_every_option) {
  for (const bool chinese : {false, true}) {
    if (chinese) {
      use_language_of(QLocale(QLocale::Chinese, QLocale::China));
    }
    const QString help = help_text();
    // Restored right after the text is made, so that no check below and no later test runs in
    // Chinese.
    use_english();
    for (const QString& line : help.split(u'\n')) {
      // The description is as long as its paragraphs, as Qt prints it.
      if (!line.startsWith(u' ') && !line.contains(u'[')) {
        continue;
      }
      // Measured in terminal columns and not in characters, because a Chinese character fills two.
      EXPECT_LE(terminal_columns(line), 79) << line.toStdString();
    }
    // The usage is everything before the first blank line, so it may wrap over several lines.
    const QString usage = help.left(help.indexOf(QStringLiteral("\n\n")));
    for (const option_row& row : option_rows()) {
      if (row.hidden) {
        continue;
      }
      EXPECT_TRUE(help.contains(QStringLiteral("  ") + typed_name(row)))
          << typed_name(row).toStdString();
      // Only options that are read and have no one-letter first name must appear in the usage.
      // They stand in brackets, except those given in place of a folder, which may stand bare
      // between spaces.
      if (row.read != nullptr && row.names.front().size() > 1) {
        EXPECT_TRUE(usage.contains(u'[' + typed_name(row)) ||
                    (row.instead_of_folder && usage.contains(u' ' + typed_name(row) + u' ')))
            << typed_name(row).toStdString();
      }
    }
  }
}

// The manual page lists the options of the table, in its order, each with
// its value, and its synopsis offers each.
TEST(command_options, the_manual_page_lists_the_options_of_the_table) {
  QString manual = QString::fromUtf8(read_bytes(QStringLiteral(QUIREFOLD_MANUAL_PAGE)));
  ASSERT_FALSE(manual.isEmpty());
  // The page's source writes hyphens as "\-"; undoing that lets "\-\-dpi" match "--dpi".
  manual.replace(QStringLiteral("\\-"), QStringLiteral("-"));
  const qsizetype options_at = manual.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
  // Starts one character on, since the OPTIONS heading itself also matches the pattern for the
  // next section.
  const qsizetype options_end = manual.indexOf(QStringLiteral("\n.SH "), options_at + 1);
  const QString synopsis = manual.left(options_at);
  QStringList listed;  // the first line of each item
  const QStringList lines = manual.mid(options_at, options_end - options_at).split(u'\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] == u".TP") {
      // In a manual page the line after .TP holds the item's tag, here the option and its value.
      listed << lines[i + 1];
    }
  }
  std::vector<const option_row*> offered;
  for (const option_row& row : option_rows()) {
    if (!row.hidden) {
      // Keeps pointers to the rows, so `option_rows()` must refer to a table that lives on after
      // the loop.
      offered.push_back(&row);
    }
  }
  // Both lists are walked by one index below, so a difference in length has to stop the test
  // first.
  ASSERT_EQ(listed.size(), qsizetype(offered.size())) << listed.join(u'\n').toStdString();
  const QRegularExpression first_option(QStringLiteral("(--?[a-z][a-z-]*)"));
  for (size_t i = 0; i < offered.size(); ++i) {
    const option_row& row = *offered[i];
    const QString& item = listed[qsizetype(i)];
    // Comparing position by position checks the order as well: the first option spelled in each
    // item must be the typed name of the row at that place.
    EXPECT_EQ(first_option.match(item).captured(1), typed_name(row)) << item.toStdString();
    if (row.value_name != nullptr) {
      EXPECT_TRUE(item.contains(row.value_name())) << item.toStdString();
    }
    EXPECT_TRUE(synopsis.contains(typed_name(row))) << typed_name(row).toStdString();
  }
}

}  // namespace
}  // namespace quirefold::testing
