#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace quirefold {

// One image of a PNM file (PBM, PGM, PPM or PAM), its samples ready for a
// PDF: big-endian, `bits` (8 or 16) each, scaled to the full range.
struct pnm_image {
  int width = 0;
  int height = 0;
  int bits = 8;
  int colours = 1;  // 1 grey, 3 RGB, 4 CMYK
  std::vector<unsigned char> colour;
  std::vector<unsigned char> alpha;  // empty when the image has none
};

// Reads every image of a PNM file. MuPDF 1.21 reads 16-bit samples in the
// wrong byte order and reads past the end of an unfinished PAM header, so
// these maps are read here; std::nullopt for a file of one float map, which
// MuPDF reads rightly. Throws a failure for a damaged file.
std::optional<std::vector<pnm_image>> read_pnm(std::span<const unsigned char> file);

}  // namespace quirefold
