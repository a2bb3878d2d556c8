#pragma once

// The values of the command line's options that make pictures smaller
// (--max-dpi, --jpeg-quality into a picture_reduction; --bilevel).

#include "assembly/pdf/page_layout.h"

#include <QString>

#include <optional>

namespace quirefold {

// A JPEG quality, a whole number from 1 to 100.
std::optional<int> parse_jpeg_quality(const QString& text);

// Reads --jpeg-quality's value into `reduction`, as the option `option`
// gives it; returns why the value is wrong, empty when it is right.
QString read_jpeg_quality(const QString& option, const QString& text, picture_reduction& reduction);

// Reads --bilevel's value, Sauvola's k, into `k`, as read_jpeg_quality
// reads its own.
QString read_bilevel(const QString& option, const QString& text, std::optional<float>& k);

}  // namespace quirefold
