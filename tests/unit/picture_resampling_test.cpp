// Pictures averaged down for a resolution limit: how many pixels they
// keep, and how faithful the averaged pixels are.

#include "assembly/readers/picture_resampling.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quirefold::testing {
namespace {

struct size_case {
  const char* name;
  pixel_size source;
  double drawn_width;  // inches
  double drawn_height;
  double max_dpi;
  pixel_size expected;
};

constexpr size_case size_cases[] = {
    {"A4 at 300 dpi to 150", {2480, 3508}, 8.268, 11.693, 150, {1240, 1753}},
    {"exactly at the limit stays", {300, 200}, 2.0, 4.0 / 3.0, 150, {300, 200}},
    {"below the limit is not enlarged", {100, 50}, 4.0, 2.0, 150, {100, 50}},
    {"one side over, the other under", {1000, 100}, 2.0, 2.0, 300, {600, 100}},
    {"drawn smaller than a pixel keeps one", {500, 500}, 0.001, 0.001, 72, {1, 1}},
    {"a fraction of a dpi over", {1001, 1000}, 10.0, 10.0, 100, {1000, 1000}},
};

TEST(reduced_size_test, keeps_the_pixels_that_fit_under_the_limit) {
  for (const size_case& row : size_cases) {
    EXPECT_EQ(reduced_size(row.source, row.drawn_width, row.drawn_height, row.max_dpi),
              row.expected)
        << row.name;
  }
}

// Whatever the drawn size, a reduced side is at most N dpi and, where it
// was reduced and is two pixels or more, more than N/2.
TEST(reduced_size_test, stays_between_half_the_limit_and_the_limit) {
  for (const double max_dpi : {72.0, 96.5, 150.0, 300.0}) {
    for (double inches = 0.02; inches < 12.0; inches *= 1.37) {
      const pixel_size source{4000, 4000};
      const pixel_size got = reduced_size(source, inches, inches * 1.3, max_dpi);
      const double x_dpi = got.width / inches;
      const double y_dpi = got.height / (inches * 1.3);
      EXPECT_LE(x_dpi, max_dpi * (1 + 1e-6)) << inches << " in at " << max_dpi;
      EXPECT_LE(y_dpi, max_dpi * (1 + 1e-6)) << inches << " in at " << max_dpi;
      if (got.width >= 2) {
        EXPECT_GT(x_dpi, max_dpi / 2) << inches << " in at " << max_dpi;
      }
      if (got.height >= 2) {
        EXPECT_GT(y_dpi, max_dpi / 2) << inches << " in at " << max_dpi;
      }
      EXPECT_LE(got.width, source.width);
      EXPECT_LE(got.height, source.height);
    }
  }
}

// A photo-like picture: smooth gradients and moderate noise, the same every
// time.
std::vector<unsigned char> photo(pixel_size size) {
  std::vector<unsigned char> samples;
  uint32_t seed = 12345;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const double u = double(x) / size.width;
      const double v = double(y) / size.height;
      const double base[3] = {200 * u + 30 * std::sin(9 * v), 60 + 150 * v,
                              120 + 80 * std::sin(6 * u + 4 * v)};
      for (const double value : base) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 24) / 255.0 * 24 - 12;
        samples.push_back(static_cast<unsigned char>(std::clamp(value + noise, 0.0, 255.0)));
      }
    }
  }
  return samples;
}

double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - b[i];
    squares += d * d;
  }
  return 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

// The same pixels resized by Qt's smooth scaling, an area average of its
// own: a reference filter that neither aliases nor blurs.
std::vector<unsigned char> reference_resize(const std::vector<unsigned char>& samples,
                                            pixel_size from, pixel_size to) {
  const QImage source(samples.data(), from.width, from.height, from.width * 3,
                      QImage::Format_RGB888);
  const QImage scaled =
      source.scaled(to.width, to.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_RGB888);
  std::vector<unsigned char> result;
  for (int y = 0; y < scaled.height(); ++y) {
    const uchar* row = scaled.constScanLine(y);
    result.insert(result.end(), row, row + to.width * 3);
  }
  return result;
}

struct resize_case {
  pixel_size from;
  pixel_size to;
  double least_psnr;  // dB against the reference
};

constexpr resize_case resize_cases[] = {
    {{620, 877}, {310, 438}, 38.0},  // halved: A4 at 75 dpi to 37.5
    {{600, 400}, {257, 171}, 38.0},  // by an uneven factor
    {{300, 300}, {299, 299}, 38.0},  // by a hair
    {{800, 500}, {100, 62}, 38.0},   // by eight
};

TEST(area_average_test, matches_a_reference_resize_of_a_photo) {
  for (const resize_case& row : resize_cases) {
    const std::vector<unsigned char> source = photo(row.from);
    const std::vector<unsigned char> got = area_average(source, row.from, 3, row.to, true);
    ASSERT_EQ(got.size(), size_t(row.to.width) * size_t(row.to.height) * 3);
    EXPECT_GE(psnr(got, reference_resize(source, row.from, row.to)), row.least_psnr)
        << row.from.width << " to " << row.to.width;
  }
}

struct flat_case {
  int channels;
  bool linear;
  unsigned char value;
};

constexpr flat_case flat_cases[] = {{1, true, 0},   {1, true, 255},  {3, true, 17},
                                    {3, true, 128}, {4, false, 200}, {1, false, 3}};

// An even colour stays exactly that colour at any size.
TEST(area_average_test, keeps_an_even_colour_exactly) {
  for (const flat_case& row : flat_cases) {
    const pixel_size from{37, 23};
    const pixel_size to{10, 7};
    const std::vector<unsigned char> source(size_t(37 * 23 * row.channels), row.value);
    const std::vector<unsigned char> got = area_average(source, from, row.channels, to, row.linear);
    for (const unsigned char sample : got) {
      ASSERT_EQ(sample, row.value) << int(row.value) << " of " << row.channels;
    }
  }
}

struct checker_case {
  bool linear;
  int side;      // of the result, from 64
  int expected;  // the grey that half black, half white shows
  // In levels. An uneven factor's area takes a part of a pixel at its
  // edges, up to a twentieth more of black or of white (of light).
  int tolerance;
};

constexpr checker_case checker_cases[] = {
    {true, 32, 188, 1},  {true, 21, 188, 12},  {true, 9, 188, 12},
    {false, 32, 128, 1}, {false, 21, 128, 14}, {false, 9, 128, 14},
};

// Pixel-wide black and white averaged down become one even grey, not a
// pattern (no aliasing): the grey of half the light in linear light (188),
// the coded half (128) otherwise.
TEST(area_average_test, averages_fine_detail_into_its_light) {
  const pixel_size from{64, 64};
  std::vector<unsigned char> source;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      source.push_back((x + y) % 2 == 0 ? 0 : 255);
    }
  }
  for (const checker_case& row : checker_cases) {
    const std::vector<unsigned char> got =
        area_average(source, from, 1, {row.side, row.side}, row.linear);
    for (const unsigned char sample : got) {
      ASSERT_NEAR(sample, row.expected, row.tolerance)
          << row.side << (row.linear ? " linear" : " coded");
    }
  }
}

// A picture turned about its centre by whole quarters lands on whole
// pixels: each is the one QImage turns there, whichever the light, and
// the samples of each channel stay together.
struct quarter_case {
  int channels;
  bool linear;
  double degrees;
  int qt_degrees;  // QImage's turn, clockwise as seen
};

constexpr quarter_case quarter_cases[] = {
    {1, false, 0, 0},
    {1, true, 90, 90},
    {3, true, 180, 180},
    {3, false, -90, 270},
};

TEST(rotated_samples_test, a_quarter_turn_moves_whole_pixels) {
  QImage source(20, 20, QImage::Format_RGB888);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      source.setPixel(x, y, qRgb((x * 13) % 256, (y * 11) % 256, ((x ^ y) * 7) % 256));
    }
  }
  for (const quarter_case& row : quarter_cases) {
    const QImage fed =
        row.channels == 1 ? source.convertToFormat(QImage::Format_Grayscale8) : source;
    std::vector<unsigned char> samples;
    for (int y = 0; y < 20; ++y) {
      samples.insert(samples.end(), fed.constScanLine(y), fed.constScanLine(y) + 20 * row.channels);
    }
    const std::vector<unsigned char> got =
        rotated_samples(samples, {20, 20}, row.channels, row.degrees, row.linear, 0xff);
    const QImage expected = fed.transformed(QTransform().rotate(row.qt_degrees));
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20 * row.channels; ++x) {
        ASSERT_NEAR(got[static_cast<size_t>(y * 20 * row.channels + x)],
                    expected.constScanLine(y)[x], 1)
            << row.degrees << " degrees, at " << x << ", " << y;
      }
    }
  }
}

// A turn by a few degrees keeps an even picture even and brings white in
// at its corners; over fine detail it blends in linear light, as the eye
// averages: black and white columns, each a pixel wide, turned by 45
// degrees come out as light as their mean in light, lighter than the mean
// of their coded values.
struct skew_case {
  bool linear;
  double least_mean;
  double most_mean;
};

constexpr skew_case skew_cases[] = {{false, 118, 138}, {true, 160, 195}};

TEST(rotated_samples_test, brings_in_white_and_blends_in_light) {
  const std::vector<unsigned char> grey(64 * 64, 90);
  const std::vector<unsigned char> turned = rotated_samples(grey, {64, 64}, 1, 10.0, true, 0xff);
  EXPECT_NEAR(turned[32 * 64 + 32], 90, 1);
  EXPECT_EQ(turned[0], 0xff);
  EXPECT_EQ(turned.back(), 0xff);
  std::vector<unsigned char> columns;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      columns.push_back(x % 2 == 0 ? 0 : 255);
    }
  }
  for (const skew_case& row : skew_cases) {
    const std::vector<unsigned char> got =
        rotated_samples(columns, {64, 64}, 1, 45.0, row.linear, 0);
    double sum = 0;
    int count = 0;
    for (int y = 24; y < 40; ++y) {
      for (int x = 24; x < 40; ++x) {
        sum += got[static_cast<size_t>(y * 64 + x)];
        ++count;
      }
    }
    const double mean = sum / count;
    EXPECT_GE(mean, row.least_mean) << (row.linear ? "linear" : "coded");
    EXPECT_LE(mean, row.most_mean) << (row.linear ? "linear" : "coded");
  }
}

}  // namespace
}  // namespace quirefold::testing
