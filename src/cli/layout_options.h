#pragma once

// The command line's options of the page layout (--page-size,
// --orientation, --fit, --margin, --dpi) and the values they take, read
// into a page_layout.

#include "assembly/pdf/page_layout.h"

#include <QCommandLineParser>
#include <QString>

#include <initializer_list>
#include <optional>

namespace quirefold {

// A page size as the command line names it: A0 to A6, B5 (ISO), Letter or
// Legal in any letter case, or WIDTHxHEIGHT with a unit of mm, cm, in or pt
// ("210x297mm", "8.5x11in"); in points. None for anything else, a side of
// 0 included.
std::optional<page_extent> parse_page_size(const QString& text);

// A length with a unit of mm, cm, in or pt ("10mm", "0.5in"), or a bare
// 0; in points. None for anything else, a negative length included.
std::optional<float> parse_length(const QString& text);

// A resolution in dots per inch, a number greater than 0.
std::optional<float> parse_dpi(const QString& text);

std::optional<page_orientation> parse_orientation(const QString& text);
std::optional<picture_fit> parse_fit(const QString& text);

// Whether each option of `names` was given once at most; `error` says
// which was given more often otherwise.
bool given_at_most_once(const QCommandLineParser& parser, std::initializer_list<QString> names,
                        QString& error);

// The resolution that option `name` gives, where it is given; false where
// its value is none, `error` then saying so.
bool read_dpi_option(const QCommandLineParser& parser, const QString& name,
                     std::optional<float>& dpi, QString& error);

// Adds the layout's options to `parser`, in the order the help lists them.
void add_layout_options(QCommandLineParser& parser);

// The layout that the options `parser` read ask for; none where a value is
// wrong or an option given twice, `error` then saying which and why.
std::optional<page_layout> read_layout(const QCommandLineParser& parser, QString& error);

}  // namespace quirefold
