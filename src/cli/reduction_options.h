#pragma once

// The command line's options that make pictures smaller (--max-dpi,
// --jpeg-quality) and the values they take, read into a
// picture_reduction.

#include "assembly/pdf/page_layout.h"

#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace quirefold {

// A JPEG quality, a whole number from 1 to 100.
std::optional<int> parse_jpeg_quality(const QString& text);

// Adds the options to `parser`, in the order the help lists them.
void add_reduction_options(QCommandLineParser& parser);

// The reduction that the options `parser` read ask for; none where a value
// is wrong or an option given twice, `error` then saying which and why.
std::optional<picture_reduction> read_reduction(const QCommandLineParser& parser, QString& error);

}  // namespace quirefold
