#pragma once

// HEIF pictures (HEIC from phones), decoded by libheif with libde265: the
// primary picture as it is to be shown, its rotation, mirroring, clean
// aperture and grid applied by libheif. AVIF is read by libavif
// (avif_reader.h), which reads its image sequences too.

#include "assembly/readers/decoded_picture.h"

namespace quirefold {

// Whether `file` is a HEIF file libheif reads (its "ftyp" brands), and
// not AVIF.
bool is_heif(std::span<const unsigned char> file);

// Decodes `file`; throws naming what libheif found wrong.
decoded_picture decode_heif(std::span<const unsigned char> file);

}  // namespace quirefold
