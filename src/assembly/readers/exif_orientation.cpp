#include "assembly/readers/exif_orientation.h"

#include "assembly/readers/exif_block.h"

namespace quirefold {

int exif_orientation(std::span<const unsigned char> exif) {
  const exif_block block(exif);
  const std::optional<exif_field> field = block.find(block.first_directory(), 0x0112);
  // A SHORT, its value in the first two bytes of the value field.
  if (!field || field->type != 3) {
    return 0;
  }
  const auto value = static_cast<int>(block.read(field->at + 8, 2));
  return value >= 1 && value <= 8 ? value : 0;
}

}  // namespace quirefold
