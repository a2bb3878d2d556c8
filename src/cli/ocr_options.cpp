/*
 * Handles --ocr in three steps that must run in order. with_ocr_default() rewrites the raw
 * arguments before the parser sees them, add_ocr_option() declares the option, and read_ocr()
 * checks the languages against those installed in a folder after parsing. The name of the default
 * languages comes from one constant, used both for the rewrite and in the help text.
 */
#include "cli/ocr_options.h"

#include "assembly/readers/text_recognition.h"
#include "cli/layout_options.h"

#include <QCoreApplication>
#include <QDir>

namespace quirefold {

namespace {

const QString option_name = QStringLiteral("ocr");

}  // namespace

QStringList with_ocr_default(QStringList arguments) {
  // Starts at 1 because the first argument is the program itself.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // After "--" the parser takes everything as positional, so a folder called "--ocr" must stay
    // unchanged.
    if (arguments[i] == QLatin1String("--")) {
      break;
    }
    // Only the bare form matches; "--ocr=eng" already has its value and is left alone.
    if (arguments[i] == QLatin1String("--ocr")) {
      arguments[i] += QLatin1Char('=') + QLatin1String(default_recognition_languages);
    }
  }
  return arguments;
}

void add_ocr_option(QCommandLineParser& parser) {
  parser.addOption(QCommandLineOption(
      option_name,
      QCoreApplication::translate(
          "cli",
          "Recognise the text of every picture page and lay it over the page, invisible, so that "
          "the PDF can be searched and its text copied; the page looks as it did. LANGS are "
          "Tesseract's languages joined by + (default, with --ocr alone: %1; chi_sim_vert for "
          "vertical Chinese). Documents keep their own text.")
          .arg(QLatin1String(default_recognition_languages)),
      QCoreApplication::translate("cli", "LANGS")));
}

std::optional<QString> read_ocr(const QCommandLineParser& parser, const QString& folder,
                                QString& error) {
  if (!given_at_most_once(parser, {option_name}, error)) {
    return std::nullopt;
  }
  const QStringList values = parser.values(option_name);
  if (values.isEmpty()) {
    // An empty string is a success meaning that no recognition was asked for; nullopt is kept for
    // errors, so callers must test the optional before the string.
    return QString();
  }
  const QStringList missing = missing_languages(values.front(), folder);
  if (missing.isEmpty()) {
    return values.front();
  }
  const QStringList installed = installed_languages(folder);
  const QString where = QDir::toNativeSeparators(folder);
  const QString unknown = missing.join(QStringLiteral(", "));
  error = installed.isEmpty()
              ? QCoreApplication::translate(
                    "cli", "--ocr: the language %1 is not installed, and no language is (in %2)")
                    .arg(unknown, where)
              : QCoreApplication::translate(
                    "cli", "--ocr: the language %1 is not installed; installed in %2: %3")
                    .arg(unknown, where, installed.join(QStringLiteral(", ")));
  return std::nullopt;
}

}  // namespace quirefold
