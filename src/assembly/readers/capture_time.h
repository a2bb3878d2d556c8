#pragma once

// When a picture says it was taken, or a document that it was made, as a
// value that sorts: what ordering entries by the time they were taken
// reads.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quirefold {

// Milliseconds since 1970-01-01 00:00: in UTC where the file gives its
// offset from UTC, else its local time read as if it were UTC (a folder's
// pictures mostly come from one clock). Read from EXIF's DateTimeOriginal
// with SubSecTimeOriginal and OffsetTimeOriginal, in a JPEG, PNG, WebP,
// HEIF (HEIC, AVIF), JPEG XL (its container) or TIFF file, or from a PDF's
// CreationDate. std::nullopt where the file records no such time, or the
// bytes are damaged or of another kind; no input makes it fail.
std::optional<std::int64_t> capture_time(std::span<const unsigned char> file);

// The same, of an EXIF block (see exif_block).
std::optional<std::int64_t> exif_capture_time(std::span<const unsigned char> exif);

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", every field after the year
// optional) in the same form.
std::optional<std::int64_t> pdf_date_time(std::string_view date);

}  // namespace quirefold
