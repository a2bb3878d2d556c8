/*
 * Picks a decoder by a picture's first bytes, runs it on the whole file and hands the result on to
 * be stored.
 */
#include "assembly/readers/picture_decoders.h"

#include "assembly/readers/heif_reader.h"
#include "assembly/readers/jxl_reader.h"
#include "assembly/readers/webp_reader.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>

#include <algorithm>

namespace quirefold {

picture_decoder decoder_of(std::span<const unsigned char> file) {
  // The tests run in turn and the first match wins.
  if (is_webp(file)) {
    return decode_webp;
  }
  if (is_heif(file)) {
    return decode_heif;
  }
  if (is_jxl(file)) {
    return decode_jxl;
  }
  return nullptr;
}

stored_picture prepare_picture(std::span<const unsigned char> file, picture_storage storage) {
  const picture_decoder decode =
      decoder_of(file.first(std::min(file.size(), picture_signature_size)));
  if (decode == nullptr) {
    fail(QCoreApplication::translate("picture", "it is none of the kinds decoded here"));
  }
  decoded_picture picture = decode(file);
  return store_picture(picture, storage);
}

}  // namespace quirefold
