#pragma once

// The command line's --ocr[=LANGS]: the picture pages get an invisible
// layer of the text recognised on them, in the languages LANGS names
// (Tesseract's form, chi_sim+eng when none are named).

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace quirefold {

// The arguments with a bare --ocr given its default languages: Qt's parser
// takes an option's value as the next argument, which would be FOLDER.
QStringList with_ocr_default(QStringList arguments);

void add_ocr_option(QCommandLineParser& parser);

// The languages asked for, empty without --ocr; none where a language is
// not installed in `folder` or the option is given twice, `error` then
// naming it and the languages that are.
std::optional<QString> read_ocr(const QCommandLineParser& parser, const QString& folder,
                                QString& error);

}  // namespace quirefold
