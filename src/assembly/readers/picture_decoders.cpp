/*
 * Tries the signature tests in a fixed order and hands back the decode function of the first that
 * matches, without calling it; the caller runs it.
 */
#include "assembly/readers/picture_decoders.h"

#include "assembly/readers/avif_reader.h"
#include "assembly/readers/heif_reader.h"
#include "assembly/readers/jxl_reader.h"
#include "assembly/readers/webp_reader.h"

namespace quirefold {

picture_decoder decoder_of(std::span<const unsigned char> file) {
  if (is_webp(file)) {
    return decode_webp;
  }
  if (is_avif(file)) {
    return decode_avif;
  }
  if (is_heif(file)) {
    return decode_heif;
  }
  if (is_jxl(file)) {
    return decode_jxl;
  }
  return nullptr;
}

}  // namespace quirefold
