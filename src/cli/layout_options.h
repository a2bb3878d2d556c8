#pragma once

// The values of the command line's options of the page layout
// (--page-size, --orientation, --fit, --margin, --dpi), read into a
// page_layout.

#include "assembly/pdf/page_layout.h"

#include <QString>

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

// Each reads its option's value into `layout`, as the option `option`
// gives it; returns why the value is wrong, empty when it is right.
QString read_page_size(const QString& option, const QString& text, page_layout& layout);
QString read_orientation(const QString& option, const QString& text, page_layout& layout);
QString read_fit(const QString& option, const QString& text, page_layout& layout);
// After the page size, which the margins must leave room on.
QString read_margin(const QString& option, const QString& text, page_layout& layout);
QString read_dpi(const QString& option, const QString& text, std::optional<float>& dpi);

}  // namespace quirefold
