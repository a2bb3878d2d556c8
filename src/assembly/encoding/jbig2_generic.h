#pragma once

// Bilevel pictures coded as JBIG2 generic regions without loss (ITU-T
// T.88): the MQ arithmetic coder over template 0, the coding every PDF
// reader decodes (MuPDF and poppler through jbig2dec or their own). No
// symbol matching: that is where scanned characters get swapped.

#include <cstddef>
#include <span>
#include <vector>

namespace quirefold {

// A PDF JBIG2Decode stream (the embedded organisation: a page information
// segment and one immediate lossless generic region, no JBIG2Globals; no
// end-of-page segment, which PDF streams leave out) of `height` rows of
// `width` pixels, each row `stride` bytes from the one before, most
// significant bit first, 1 for black as JBIG2 has it; the bits past the
// width are ignored. Drawn from an image XObject with /Filter /JBIG2Decode,
// /ColorSpace /DeviceGray and /BitsPerComponent 1, black shows black with
// the default /Decode. Empty for a picture without pixels; throws
// std::invalid_argument where `rows` is shorter than the picture.
std::vector<unsigned char> encode_jbig2_generic(std::span<const unsigned char> rows, int width,
                                                int height, std::size_t stride);

}  // namespace quirefold
