#pragma once

// WebP pictures, decoded by libwebp: lossy, lossless, with alpha, and the
// first frame of an animation as it shows on its canvas.

#include "assembly/readers/decoded_picture.h"

namespace quirefold {

// Whether `file` starts as a WebP file does ("RIFF", a size, "WEBP").
bool is_webp(std::span<const unsigned char> file);

// Decodes `file`; throws naming what libwebp found wrong.
decoded_picture decode_webp(std::span<const unsigned char> file);

}  // namespace quirefold
