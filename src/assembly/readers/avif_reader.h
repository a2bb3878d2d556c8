#pragma once

// AVIF pictures, still or image sequences (animated AVIF), decoded by
// libavif with dav1d: the primary picture, or a sequence's first frame,
// with its clean aperture cut out and its rotation and mirroring left for
// whoever shows it, as EXIF orientation is.

#include "assembly/readers/decoded_picture.h"

namespace quirefold {

// Whether `file` is an AVIF file, still or a sequence (its "ftyp" brands).
bool is_avif(std::span<const unsigned char> file);

// Decodes `file`; throws naming what libavif found wrong.
decoded_picture decode_avif(std::span<const unsigned char> file);

}  // namespace quirefold
