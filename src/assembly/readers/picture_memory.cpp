#include "assembly/readers/picture_memory.h"

#include <utility>

namespace quirefold {

namespace {

thread_local picture_memory_claim* current_claim = nullptr;

// A 12-megapixel HEIF photo took 146 MB beyond the run's own memory while
// it was decoded and coded as JPEG: about 12 bytes a pixel.
constexpr std::uint64_t bytes_a_pixel = 12;

}  // namespace

std::uint64_t picture_memory(std::uint64_t width, std::uint64_t height) {
  return width * height * bytes_a_pixel;
}

picture_memory_claim::picture_memory_claim(std::function<void(std::uint64_t bytes)> claim)
    : claim_(std::move(claim)), outer_(current_claim) {
  current_claim = this;
}

picture_memory_claim::~picture_memory_claim() { current_claim = outer_; }

void claim_picture_memory(std::uint64_t width, std::uint64_t height) {
  if (current_claim != nullptr) {
    current_claim->claim_(picture_memory(width, height));
  }
}

}  // namespace quirefold
