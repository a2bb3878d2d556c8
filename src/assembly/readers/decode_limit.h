#pragma once

#include <cstdint>

namespace quirefold {

// The most pixels an image may have to be decoded: a larger one is refused
// before it takes gigabytes (a 100-byte GIF may claim 300 million).
inline constexpr std::uint64_t max_decoded_pixels = std::uint64_t{1} << 28;

}  // namespace quirefold
