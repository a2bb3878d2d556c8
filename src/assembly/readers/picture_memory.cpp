#include "assembly/readers/picture_memory.h"

#include <utility>

namespace quirefold {

namespace {

thread_local picture_memory_claim* current_claim = nullptr;

}  // namespace

// A 12-megapixel HEIF photo takes 146 MB in libheif and 36 MB of our own
// samples while it is decoded and coded as JPEG (heaptrack's peak): about
// 15 bytes a pixel, the default.
std::uint64_t picture_memory(std::uint64_t width, std::uint64_t height,
                             std::uint64_t bytes_a_pixel) {
  return width * height * bytes_a_pixel;
}

picture_memory_claim::picture_memory_claim(std::function<void(std::uint64_t bytes)> claim)
    : claim_(std::move(claim)), outer_(current_claim) {
  current_claim = this;
}

picture_memory_claim::~picture_memory_claim() { current_claim = outer_; }

void claim_picture_memory(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_a_pixel) {
  if (current_claim != nullptr) {
    current_claim->claim_(picture_memory(width, height, bytes_a_pixel));
  }
}

}  // namespace quirefold
