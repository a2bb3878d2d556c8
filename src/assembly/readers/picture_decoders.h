#pragma once

// The kinds whose pictures are decoded here (WebP, HEIF, AVIF, JPEG XL), told
// apart by their first bytes.

#include "assembly/readers/decoded_picture.h"

#include <cstddef>
#include <span>

namespace quirefold {

using picture_decoder = decoded_picture (*)(std::span<const unsigned char> file);

// The first bytes of a file that decoder_of needs to see.
inline constexpr size_t picture_signature_size = 1024;

// The decoder of `file`'s kind, from its first bytes; null for any other.
picture_decoder decoder_of(std::span<const unsigned char> file);

}  // namespace quirefold
