#pragma once

// JPEG XL pictures, decoded by libjxl: the first frame as shown, its
// orientation applied; a recompressed JPEG rebuilt into its JPEG bytes.

#include "assembly/readers/decoded_picture.h"

namespace quirefold {

// Whether `file` starts with a JPEG XL signature (codestream or container).
bool is_jxl(std::span<const unsigned char> file);

// Decodes `file`; throws naming what libjxl found wrong.
decoded_picture decode_jxl(std::span<const unsigned char> file);

}  // namespace quirefold
