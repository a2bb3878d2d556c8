#pragma once

// What the run's Tesseract engines take together, whatever the number of
// cores: the recognizers of a text layer and the readers that find a
// page's turn share one budget.

#include <algorithm>
#include <cstdint>

namespace quirefold {

inline constexpr std::uint64_t recognition_budget = std::uint64_t{512} << 20;

// A recognizer with its languages and its page: some 110 MB (chi_sim+eng
// on an A4 page at 300 dpi, measured).
inline constexpr std::uint64_t recognizer_memory = std::uint64_t{110} << 20;

// A reader of a page's turn holds its languages and the script detector's
// data besides: some 150 MB.
inline constexpr std::uint64_t turn_reader_memory = std::uint64_t{150} << 20;

// How many engines of `each` bytes `budget` holds; at least one.
constexpr unsigned engines_within(std::uint64_t budget, std::uint64_t each) {
  return std::max(1u, static_cast<unsigned>(budget / each));
}

}  // namespace quirefold
