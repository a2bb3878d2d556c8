#pragma once

// Whether a JPEG without its end marker holds all its picture data. Only
// a decoder can tell: MuPDF 1.21 warns alike whether data is missing or
// only the end marker, and libjpeg prints its own finding on standard
// error. So libjpeg, the decoder MuPDF itself uses, is asked directly, with
// an error manager of ours that keeps quiet.

#include <span>

namespace quirefold {

// Whether libjpeg, reading every scan of `jpeg`, runs out of data where the
// picture still needs some. False where libjpeg cannot read it at all or it
// is too large to read here: other checks deal with those.
bool jpeg_data_ends_early(std::span<const unsigned char> jpeg);

}  // namespace quirefold
