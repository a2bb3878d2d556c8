#pragma once

// HEIF pictures (HEIC from phones, AVIF from the web), decoded by libheif
// with libde265 and dav1d: the primary picture as it is to be shown, its
// rotation, mirroring, clean aperture and grid applied by libheif.

#include "assembly/readers/decoded_picture.h"

namespace quirefold {

// Whether `file` is a HEIF file libheif reads (its "ftyp" brands).
bool is_heif(std::span<const unsigned char> file);

// Decodes `file`; throws naming what libheif found wrong.
decoded_picture decode_heif(std::span<const unsigned char> file);

}  // namespace quirefold
