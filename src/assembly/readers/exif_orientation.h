#pragma once

// The orientation an EXIF block gives (tag 0x0112), for pictures whose
// decoder leaves it to whoever shows them.

#include <span>

namespace quirefold {

// The orientation (1 to 8) of an EXIF block that starts with its TIFF
// header ("II" or "MM"), or with "Exif\0\0" and then that header; 0 where
// it has none or is damaged.
int exif_orientation(std::span<const unsigned char> exif);

}  // namespace quirefold
