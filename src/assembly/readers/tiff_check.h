#pragma once

#include <span>

namespace quirefold {

// Walks every image directory of a TIFF file before MuPDF reads it, and
// throws when a field claims more data than the file holds (MuPDF 1.21
// would allocate it all: a 50-byte file can ask for gigabytes) or the file
// uses what MuPDF 1.21 decodes wrongly: 16-bit samples with a horizontal
// predictor, associated alpha, a little-endian colour map whose entries
// differ in their low byte, and an Orientation other than upright.
void check_tiff(std::span<const unsigned char> file);

}  // namespace quirefold
