#include "assembly/encoding/jbig2_generic.h"

namespace quirefold {

std::vector<unsigned char> encode_jbig2_generic(std::span<const unsigned char>, int, int,
                                                std::size_t) {
  return {};
}

}  // namespace quirefold
