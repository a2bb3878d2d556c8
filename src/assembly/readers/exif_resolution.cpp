/*
 * Turns an EXIF block's two resolution fields and their unit into whole dots per inch. The unit is
 * settled first, then both ratios are read through rational() and converted; unless both give a
 * usable number, the result is 0 each way.
 */
#include "assembly/readers/exif_resolution.h"

#include "assembly/readers/exif_block.h"

#include <cmath>
#include <optional>

namespace quirefold {

namespace {

constexpr std::uint16_t rational_type = 5;
constexpr std::uint16_t short_type = 3;

// A RATIONAL field's value, its two numbers where its offset points.
std::optional<double> rational(const exif_block& block, std::uint16_t tag) {
  const std::optional<exif_field> field = block.find(block.first_directory(), tag);
  if (!field || field->type != rational_type || field->count < 1) {
    return std::nullopt;
  }
  const std::size_t at = block.read(field->at + 8, 4);
  const std::uint32_t numerator = block.read(at, 4);
  const std::uint32_t denominator = block.read(at + 4, 4);
  // Covers stated zeros as well as an offset that points outside the block, for which read() gives
  // 0, and keeps the division below defined.
  if (numerator == 0 || denominator == 0) {
    return std::nullopt;
  }
  return static_cast<double>(numerator) / denominator;
}

}  // namespace

exif_resolution read_exif_resolution(std::span<const unsigned char> exif) {
  const exif_block block(exif);
  if (!block.valid()) {
    return {};
  }
  // 2, inches, where the unit is not given.
  int unit = 2;
  if (const std::optional<exif_field> field = block.find(block.first_directory(), 0x0128);
      field && field->type == short_type) {
    unit = static_cast<int>(block.read(field->at + 8, 2));
  }
  if (unit != 2 && unit != 3) {
    return {};
  }
  const std::optional<double> x = rational(block, 0x011a);
  const std::optional<double> y = rational(block, 0x011b);
  if (!x || !y) {
    return {};
  }
  // Unit 3 is dots per centimetre: 118.11 × 2.54 rounds to 300.
  const double per_inch = unit == 3 ? 2.54 : 1.0;
  const auto dpi = [&](double value) {
    const double rounded = std::round(value * per_inch);
    // The range is tested before the cast, so the number always fits an int.
    return rounded >= 1 && rounded <= 1e6 ? static_cast<int>(rounded) : 0;
  };
  const exif_resolution resolution{dpi(*x), dpi(*y)};
  return resolution.x > 0 && resolution.y > 0 ? resolution : exif_resolution{};
}

}  // namespace quirefold
