#pragma once

// Decoding a picture takes memory in proportion to its pixels. Whoever
// decodes pictures on a thread may have the decoders tell it, once they
// know the size and before they decode, how much the picture will take:
// the thread then waits there until the memory is to be had.

#include <cstdint>
#include <functional>

namespace quirefold {

// What a picture of `width` × `height` takes while it is decoded and
// stored, at most: the decoder's planes, our samples and the encodings
// made of them (measured on HEIF, WebP and JPEG XL, 8 and 16 bits), or
// `bytes_a_pixel` where its decoder knows better.
inline constexpr std::uint64_t picture_bytes_a_pixel = 15;
std::uint64_t picture_memory(std::uint64_t width, std::uint64_t height,
                             std::uint64_t bytes_a_pixel = picture_bytes_a_pixel);

// Called on this thread with the bytes of each picture decoded, from now
// until it ends; it may wait, or throw to stop the decoding.
class picture_memory_claim {
 public:
  explicit picture_memory_claim(std::function<void(std::uint64_t bytes)> claim);
  ~picture_memory_claim();
  picture_memory_claim(const picture_memory_claim&) = delete;
  picture_memory_claim& operator=(const picture_memory_claim&) = delete;

 private:
  friend void claim_picture_memory(std::uint64_t width, std::uint64_t height,
                                   std::uint64_t bytes_a_pixel);
  std::function<void(std::uint64_t)> claim_;
  picture_memory_claim* outer_;
};

// Tells this thread's claim, where it has one, what a picture of
// `width` × `height` will take. Every decoder calls it (through
// check_picture_size) before it decodes.
void claim_picture_memory(std::uint64_t width, std::uint64_t height,
                          std::uint64_t bytes_a_pixel = picture_bytes_a_pixel);

}  // namespace quirefold
