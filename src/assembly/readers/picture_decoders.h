#pragma once

// The kinds whose pictures are decoded here (WebP, HEIF, JPEG XL), told
// apart by their first bytes, and what they become in a PDF.

#include "assembly/readers/picture_storage.h"

namespace quirefold {

using picture_decoder = decoded_picture (*)(std::span<const unsigned char> file);

// The first bytes of a file that decoder_of needs to see.
inline constexpr size_t picture_signature_size = 1024;

// The decoder of `file`'s kind, from its first bytes; null for any other.
picture_decoder decoder_of(std::span<const unsigned char> file);

// `file` decoded by the decoder of its kind and stored; throws naming what
// was wrong with it.
stored_picture prepare_picture(std::span<const unsigned char> file, picture_storage storage);

}  // namespace quirefold
