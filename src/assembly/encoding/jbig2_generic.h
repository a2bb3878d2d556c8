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
// segment, one immediate lossless generic region, the end of the page) of
// `height` rows of `width` pixels, each row `stride` bytes from the one
// before, most significant bit first, 1 for black as JBIG2 has it. Empty
// where this build has no coder.
std::vector<unsigned char> encode_jbig2_generic(std::span<const unsigned char> rows, int width,
                                                int height, std::size_t stride);

}  // namespace quirefold
