/*
 * Shrinks and turns 8-bit pictures by turning samples into floats through a table, blending them
 * with weights that sum to 1, and coding the result back to bytes. area_average works on the two
 * axes apart: weights_of lists the source pixels of each output column and row, then each source
 * row is narrowed and added to the output row by its weight. rotated_samples instead looks up four
 * source pixels for each output pixel. reduced_size touches no samples and only gives a size that
 * area_average can take as its target. The two sRGB tables are built on first use and only read
 * afterwards, so threads share them.
 */
#include "assembly/readers/picture_resampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace quirefold {

namespace {

// Hand-written rather than QImage::scaled: Qt averages the coded values,
// not light, knows no CMYK in Qt 6.4, and is not in this layer; an exact
// box average is short.

// Where each output sample along one side takes its source samples from:
// the first and the weight of each, the weights of one output summing to 1.
struct span_weights {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;  // `count` of them for each output, in order
  // Where each output's run begins in `weights`; needed because the runs differ in length.
  std::vector<size_t> offset;
};

// Each weight is the part of the output's span that a source pixel covers. From 5 to 2 the scale
// is 2.5: output 0 spans 0 to 2.5 and takes pixels 0, 1, 2 at 0.4, 0.4, 0.2; output 1 takes pixels
// 2, 3, 4 at 0.2, 0.4, 0.4. `to` must be at least 1.
span_weights weights_of(int from, int to) {
  span_weights side;
  const double scale = static_cast<double>(from) / to;
  for (int out = 0; out < to; ++out) {
    const double start = out * scale;
    // Rounding in the product could carry the last span past the source, hence the cap.
    const double end = std::min(static_cast<double>(from), (out + 1) * scale);
    const int first = static_cast<int>(std::floor(start));
    // A span ending on a whole pixel leaves out the next one: an end of 2.0 gives 1, an end of 2.5
    // gives 2.
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    side.first.push_back(first);
    side.count.push_back(last - first + 1);
    side.offset.push_back(side.weights.size());
    for (int at = first; at <= last; ++at) {
      const double covered = std::min(end, at + 1.0) - std::max(start, static_cast<double>(at));
      side.weights.push_back(static_cast<float>(covered / scale));
    }
  }
  return side;
}

const std::array<float, 256>& linear_of_srgb() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      values[static_cast<size_t>(i)] =
          static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return values;
  }();
  return table;
}

// Linear light back to sRGB through a table: fine enough steps that every
// coded value is reached, without a power a sample.
constexpr int linear_steps = 1 << 16;

const std::vector<unsigned char>& srgb_of_linear_table() {
  static const std::vector<unsigned char> table = [] {
    // One entry more than there are steps, since full light, 1.0, lands on index 65536.
    std::vector<unsigned char> values(linear_steps + 1);
    for (int i = 0; i <= linear_steps; ++i) {
      const double v = static_cast<double>(i) / linear_steps;
      const double coded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
      values[static_cast<size_t>(i)] = static_cast<unsigned char>(std::lround(coded * 255.0));
    }
    return values;
  }();
  return table;
}

}  // namespace

pixel_size reduced_size(pixel_size source, double drawn_width, double drawn_height,
                        double max_dpi) {
  // A hair over the whole pixel still counts as it, so that a page made
  // at exactly `max_dpi` keeps its pixels despite float rounding.
  constexpr double rounding = 1e-4;
  const auto side = [&](int pixels, double inches) {
    // 2.5 inches at 300 dpi allow 750 pixels: a side of 1000 is cut to 750, one of 600 stays. The
    // smaller is taken as a double, before the cast, so a huge allowance can't overflow an int.
    const double most = std::floor(inches * max_dpi + rounding);
    return std::clamp(static_cast<int>(std::min<double>(most, pixels)), 1, std::max(1, pixels));
  };
  return {side(source.width, drawn_width), side(source.height, drawn_height)};
}

std::vector<unsigned char> area_average(std::span<const unsigned char> samples, pixel_size from,
                                        int channels, pixel_size to, bool linear) {
  const span_weights across = weights_of(from.width, to.width);
  const span_weights down = weights_of(from.height, to.height);
  const std::array<float, 256>& to_linear = linear_of_srgb();
  const std::vector<unsigned char>& to_srgb = srgb_of_linear_table();
  const auto in_row = static_cast<size_t>(from.width) * static_cast<size_t>(channels);
  const auto out_row = static_cast<size_t>(to.width) * static_cast<size_t>(channels);
  std::vector<unsigned char> result(out_row * static_cast<size_t>(to.height));
  std::vector<float> narrowed(out_row);  // one source row, averaged across
  std::vector<float> sum(out_row);
  for (int y = 0; y < to.height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const size_t y_at = static_cast<size_t>(y);
    // A source row that straddles two output rows is narrowed once for each, with its share as the
    // weight.
    for (int k = 0; k < down.count[y_at]; ++k) {
      const float row_weight = down.weights[down.offset[y_at] + static_cast<size_t>(k)];
      const unsigned char* row =
          samples.data() + static_cast<size_t>(down.first[y_at] + k) * in_row;
      std::fill(narrowed.begin(), narrowed.end(), 0.0f);
      for (int x = 0; x < to.width; ++x) {
        const size_t x_at = static_cast<size_t>(x);
        float* out = &narrowed[x_at * static_cast<size_t>(channels)];
        for (int j = 0; j < across.count[x_at]; ++j) {
          const float weight = across.weights[across.offset[x_at] + static_cast<size_t>(j)];
          const unsigned char* pixel =
              row + static_cast<size_t>(across.first[x_at] + j) * static_cast<size_t>(channels);
          for (int c = 0; c < channels; ++c) {
            // Black and white in equal parts give 188 in linear light, but 128 when the coded
            // values are averaged.
            out[c] += weight * (linear ? to_linear[pixel[c]] : pixel[c] / 255.0f);
          }
        }
      }
      for (size_t i = 0; i < out_row; ++i) {
        sum[i] += row_weight * narrowed[i];
      }
    }
    unsigned char* out = result.data() + y_at * out_row;
    for (size_t i = 0; i < out_row; ++i) {
      // Float weights may add up to a hair over 1, which would index past the end of the table.
      const float value = std::clamp(sum[i], 0.0f, 1.0f);
      out[i] = linear ? to_srgb[static_cast<size_t>(std::lround(value * linear_steps))]
                      : static_cast<unsigned char>(std::lround(value * 255.0f));
    }
  }
  return result;
}

// Goes from output to source, so that no output pixel is left as a hole; what turns beyond the
// frame is lost.
std::vector<unsigned char> rotated_samples(std::span<const unsigned char> samples, pixel_size size,
                                           int channels, double degrees, bool linear,
                                           unsigned char fill) {
  // One table whichever the light: no branch a sample.
  std::array<float, 256> level = linear_of_srgb();
  if (!linear) {
    for (size_t i = 0; i < level.size(); ++i) {
      level[i] = static_cast<float>(i) / 255.0f;
    }
  }
  const std::vector<unsigned char>& to_srgb = srgb_of_linear_table();
  const auto step = static_cast<size_t>(channels);
  const size_t row = static_cast<size_t>(size.width) * step;
  std::vector<unsigned char> result(row * static_cast<size_t>(size.height));
  const double radians = degrees * 3.14159265358979323846 / 180.0;
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  const double centre_x = size.width / 2.0;
  const double centre_y = size.height / 2.0;
  // Put through the same table as the samples, so that edges blend with it in the same light.
  const float outside = level[fill];
  const unsigned char* const source = samples.data();
  for (int y = 0; y < size.height; ++y) {
    unsigned char* out = result.data() + static_cast<size_t>(y) * row;
    // Each output pixel's centre, turned back onto the source.
    const double dy = y + 0.5 - centre_y;
    for (int x = 0; x < size.width; ++x, out += step) {
      const double dx = x + 0.5 - centre_x;
      // The turn is undone about the centre, then the half pixel is taken off to get from pixel
      // centres back to indices. At 90 degrees, what lies right of the centre comes from above it.
      const double from_x = cosine * dx + sine * dy + centre_x - 0.5;
      const double from_y = -sine * dx + cosine * dy + centre_y - 0.5;
      // Floor, not a plain cast: -0.3 must give -1 with a fraction of 0.7, where a cast would give
      // 0 and a negative weight.
      const int left = static_cast<int>(std::floor(from_x));
      const int top = static_cast<int>(std::floor(from_y));
      const auto across = static_cast<float>(from_x - left);
      const auto down = static_cast<float>(from_y - top);
      const float weights[4] = {(1 - across) * (1 - down), across * (1 - down), (1 - across) * down,
                                across * down};
      // With all four corners in the picture, the test of each one is skipped.
      const bool inside = left >= 0 && top >= 0 && left + 1 < size.width && top + 1 < size.height;
      const unsigned char* corners[4] = {};
      for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 of `corner` steps right and bit 1 steps down, the order in which `weights` is laid
        // out.
        const int at_x = left + (corner & 1);
        const int at_y = top + (corner >> 1);
        if (inside || (at_x >= 0 && at_y >= 0 && at_x < size.width && at_y < size.height)) {
          corners[corner] =
              source + static_cast<size_t>(at_y) * row + static_cast<size_t>(at_x) * step;
        }
      }
      for (size_t c = 0; c < step; ++c) {
        float sum = 0.0f;
        for (int corner = 0; corner < 4; ++corner) {
          sum +=
              weights[corner] * (corners[corner] != nullptr ? level[corners[corner][c]] : outside);
        }
        const float value = std::clamp(sum, 0.0f, 1.0f);
        // Rounded by adding a half: lround takes a tenth of the time here.
        out[c] = linear ? to_srgb[static_cast<size_t>(value * linear_steps + 0.5f)]
                        : static_cast<unsigned char>(value * 255.0f + 0.5f);
      }
    }
  }
  return result;
}

}  // namespace quirefold
