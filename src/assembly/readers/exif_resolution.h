#pragma once

// The resolution an EXIF block states (XResolution, YResolution and
// ResolutionUnit of its first directory), for pictures whose decoder
// leaves EXIF to whoever shows them, as MuPDF reads it from a JPEG's.

#include <span>

namespace quirefold {

// Dots per inch each way; 0 where none is stated.
struct exif_resolution {
  int x = 0;
  int y = 0;
};

// Of a block that starts with its TIFF header, or with "Exif\0\0" and then
// that header. A resolution without an absolute unit, or one of them
// missing or not positive, is none.
exif_resolution read_exif_resolution(std::span<const unsigned char> exif);

}  // namespace quirefold
