/*
 * Refuses a picture by its stated size before memory is claimed for decoding it.
 * check_picture_size rejects a zero side, then has check_pixel_count test the area, and claims
 * memory only after both, so a refused picture holds none.
 */
#include "assembly/readers/decoded_picture.h"

#include "assembly/base/failure.h"
#include "assembly/readers/decode_limit.h"
#include "assembly/readers/picture_memory.h"

#include <QCoreApplication>

namespace quirefold {

// The limit itself passes: 16384 × 16384 is exactly 2^28 pixels.
void check_pixel_count(std::uint64_t width, std::uint64_t height) {
  // Both are at most 32 bits in every kind: the product cannot overflow.
  if (width * height > max_decoded_pixels) {
    fail(QCoreApplication::translate(
             "image",
             "it is %1 × %2 pixels, more than the %3 million pixels it may have "
             "to be decoded")
             .arg(width)
             .arg(height)
             .arg(max_decoded_pixels / 1000000));
  }
}

void check_picture_size(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_a_pixel) {
  if (width == 0 || height == 0) {
    fail(QCoreApplication::translate("picture", "it states a size of %1 × %2 pixels")
             .arg(width)
             .arg(height));
  }
  check_pixel_count(width, height);
  claim_picture_memory(width, height, bytes_a_pixel);
}

}  // namespace quirefold
