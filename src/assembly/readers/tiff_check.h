#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace quirefold {

// Walks every image directory of a TIFF file before MuPDF reads it, and
// throws when a field claims more data than the file holds (MuPDF 1.21
// would allocate it all: a 50-byte file can ask for gigabytes) or the file
// uses what MuPDF 1.21 decodes wrongly: 16-bit samples with a horizontal
// predictor, associated alpha, a little-endian colour map whose entries
// differ in their low byte, and an Orientation other than upright.
void check_tiff(std::span<const unsigned char> file);

// The one image of a TIFF file that is one strip of CCITT G4 data (T.6),
// one bit a pixel, first pixel in the most significant bit: what a PDF
// takes as it is.
struct tiff_g4_strip {
  int width = 0;
  int height = 0;
  bool black_is_zero = false;  // PhotometricInterpretation 1: the coded white shows black
  std::size_t offset = 0;      // of the G4 data in the file
  std::size_t size = 0;
};

// That image, after check_tiff; none for any other file.
std::optional<tiff_g4_strip> tiff_g4_of(std::span<const unsigned char> file);

}  // namespace quirefold
