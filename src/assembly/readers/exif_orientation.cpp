/*
 * Walks the first directory of a TIFF header to its orientation entry, reading numbers in the byte
 * order the header states, and gives 0 for whatever it cannot use.
 */
#include "assembly/readers/exif_orientation.h"

#include <cstdint>
#include <cstring>

namespace quirefold {

int exif_orientation(std::span<const unsigned char> exif) {
  // Some writers put the APP1 identifier before the TIFF header.
  if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) {
    // Offsets in the block count from the TIFF header, so the identifier must go before any is
    // read.
    exif = exif.subspan(6);
  }
  if (exif.size() < 8) {
    return 0;
  }
  const bool little = exif[0] == 'I' && exif[1] == 'I';
  if (!little && !(exif[0] == 'M' && exif[1] == 'M')) {
    return 0;
  }
  // Puts the most significant byte first: under "II" the bytes 12 01 are taken from the end and
  // give 0x0112.
  const auto read = [&](size_t at, int bytes) -> std::uint32_t {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      const std::uint32_t byte = exif[at + static_cast<size_t>(little ? bytes - 1 - i : i)];
      value = value << 8 | byte;
    }
    return value;
  };
  if (read(2, 2) != 42) {
    return 0;
  }
  const size_t directory = read(4, 4);
  // At least 8 bytes are left here, so the subtraction cannot wrap, and the entry count's two
  // bytes lie inside the block.
  if (directory > exif.size() - 2) {
    return 0;
  }
  const size_t count = read(directory, 2);
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = directory + 2 + i * 12;
    if (entry > exif.size() - 12) {
      return 0;
    }
    // A SHORT, its value in the first two bytes of the value field.
    if (read(entry, 2) == 0x0112 && read(entry + 2, 2) == 3) {
      const auto value = static_cast<int>(read(entry + 8, 2));
      return value >= 1 && value <= 8 ? value : 0;
    }
  }
  return 0;
}

}  // namespace quirefold
