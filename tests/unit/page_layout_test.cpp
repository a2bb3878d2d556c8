// Where a picture's page is and where the picture goes on it, for every
// option of the layout; the numbers worked out by hand from what each
// option means (A4 is 210 × 297 mm = 595.276 × 841.890 pt, 10 mm is
// 28.346 pt).

#include "assembly/pdf/page_layout.h"

#include "assembly/base/failure.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace quirefold::testing {
namespace {

constexpr float a4_width = 595.276f;
constexpr float a4_height = 841.890f;
constexpr float ten_mm = 28.346f;

page_layout on_page(page_extent size, picture_fit fit = picture_fit::into,
                    page_orientation orientation = page_orientation::portrait,
                    float margin = 0.0f) {
  page_layout layout;
  layout.page_size = size;
  layout.fit = fit;
  layout.orientation = orientation;
  layout.margin = margin;
  return layout;
}

page_layout a4(picture_fit fit = picture_fit::into,
               page_orientation orientation = page_orientation::portrait, float margin = 0.0f) {
  return on_page({a4_width, a4_height}, fit, orientation, margin);
}

page_layout with_dpi(page_layout layout, float dpi) {
  layout.dpi = dpi;
  return layout;
}

page_layout with_margin(float margin) {
  page_layout layout;
  layout.margin = margin;
  return layout;
}

struct place_case {
  const char* name;
  picture_shape picture;
  page_layout layout;
  page_extent page;
  fz_rect drawn;
  std::optional<fz_rect> clip;
};

std::ostream& operator<<(std::ostream& out, const place_case& row) { return out << row.name; }

class place_picture_test : public ::testing::TestWithParam<place_case> {};

// How far a number may be from the one worked out by hand, in points.
constexpr float tolerance = 0.01f;

void expect_rect(const fz_rect& got, const fz_rect& expected) {
  EXPECT_NEAR(got.x0, expected.x0, tolerance);
  EXPECT_NEAR(got.y0, expected.y0, tolerance);
  EXPECT_NEAR(got.x1, expected.x1, tolerance);
  EXPECT_NEAR(got.y1, expected.y1, tolerance);
}

TEST_P(place_picture_test, gives_the_page_and_where_the_picture_goes) {
  const place_case& row = GetParam();
  const picture_place place = place_picture(row.picture, row.layout);
  expect_rect(place.page, {0, 0, row.page.width, row.page.height});
  expect_rect(place.picture, row.drawn);
  ASSERT_EQ(place.clip.has_value(), row.clip.has_value());
  if (row.clip) {
    expect_rect(*place.clip, *row.clip);
  }
}

INSTANTIATE_TEST_SUITE_P(
    layouts, place_picture_test,
    ::testing::Values(
        // Without a page size: the picture's own size, at its resolution.
        place_case{"own_size_at_72_dpi", {100, 50, 72, 72}, {}, {100, 50}, {0, 0, 100, 50}, {}},
        place_case{"own_size_at_300_dpi", {600, 300, 300, 300}, {}, {144, 72}, {0, 0, 144, 72}, {}},
        // Wider pixels than tall: 100 px at 72 dpi by 100 px at 144 dpi.
        place_case{"own_size_of_unequal_resolutions",
                   {100, 100, 72, 144},
                   {},
                   {100, 50},
                   {0, 0, 100, 50},
                   {}},
        // No resolution stated: MuPDF's 72 dpi comes in; --dpi takes its place.
        place_case{"dpi_in_place_of_the_stated_one",
                   {600, 300, 72, 72},
                   with_dpi({}, 150),
                   {288, 144},
                   {0, 0, 288, 144},
                   {}},
        place_case{"dpi_in_place_of_unequal_ones",
                   {100, 100, 72, 144},
                   with_dpi({}, 36),
                   {200, 200},
                   {0, 0, 200, 200},
                   {}},
        // Under 3 pt a side: scaled up to 3 pt.
        place_case{"tiny_scaled_up", {1, 1, 72, 72}, {}, {3, 3}, {0, 0, 3, 3}, {}},
        // Over 14400 pt: scaled down to it, keeping its shape.
        place_case{
            "huge_scaled_down", {20000, 10000, 72, 72}, {}, {14400, 7200}, {0, 0, 14400, 7200}, {}},
        // A margin without a page size: the page grows by it on every side.
        place_case{"margin_around_its_own_size",
                   {100, 50, 72, 72},
                   with_margin(10),
                   {120, 70},
                   {10, 10, 110, 60},
                   {}},
        // The page with its margins within the limits: 1 pt and 0.5 pt
        // margins leave 2 pt to reach 3 pt.
        place_case{"tiny_with_a_margin",
                   {1, 1, 72, 72},
                   with_margin(0.5f),
                   {3, 3},
                   {0.5f, 0.5f, 2.5f, 2.5f},
                   {}},
        // 14400 less 2 × 100 over 20000: 0.71.
        place_case{"huge_with_a_margin",
                   {20000, 10000, 72, 72},
                   with_margin(100),
                   {14400, 7300},
                   {100, 100, 14300, 7200},
                   {}},
        // A4 portrait, into: as wide as the page, centred down it.
        place_case{"into_a_portrait_page",
                   {400, 300, 72, 72},
                   a4(),
                   {a4_width, a4_height},
                   {0, 197.717f, a4_width, 644.173f},
                   {}},
        // Turned to landscape for a picture wider than tall, 10 mm margins:
        // 538.583 pt high, 718.110 wide, centred across.
        place_case{"auto_turns_the_page_for_a_landscape_picture",
                   {400, 300, 72, 72},
                   a4(picture_fit::into, page_orientation::as_picture, ten_mm),
                   {a4_height, a4_width},
                   {61.890f, ten_mm, 780.000f, 566.929f},
                   {}},
        place_case{"auto_keeps_portrait_for_a_portrait_picture",
                   {300, 400, 72, 72},
                   a4(picture_fit::into, page_orientation::as_picture, ten_mm),
                   {a4_width, a4_height},
                   {ten_mm, 61.890f, 566.929f, 780.000f},
                   {}},
        // Wider than tall by its resolutions, not by its pixels.
        place_case{"auto_follows_the_shape_at_its_resolution",
                   {100, 100, 72, 144},
                   a4(picture_fit::into, page_orientation::as_picture),
                   {a4_height, a4_width},
                   {0, 87.165f, a4_height, 508.110f},
                   {}},
        place_case{"auto_keeps_portrait_for_a_square_picture",
                   {300, 300, 72, 72},
                   a4(picture_fit::into, page_orientation::as_picture),
                   {a4_width, a4_height},
                   {0, 123.307f, a4_width, 718.583f},
                   {}},
        place_case{"landscape_turns_a_portrait_size",
                   {300, 400, 72, 72},
                   a4(picture_fit::into, page_orientation::landscape),
                   {a4_height, a4_width},
                   {197.717f, 0, 644.173f, a4_width},
                   {}},
        place_case{"landscape_keeps_a_landscape_size",
                   {300, 400, 72, 72},
                   on_page({a4_height, a4_width}, picture_fit::into, page_orientation::landscape),
                   {a4_height, a4_width},
                   {197.717f, 0, 644.173f, a4_width},
                   {}},
        place_case{"portrait_keeps_a_landscape_size_as_given",
                   {300, 400, 72, 72},
                   on_page({a4_height, a4_width}),
                   {a4_height, a4_width},
                   {197.717f, 0, 644.173f, a4_width},
                   {}},
        // Covers the page: as high as it, 1122.520 wide, cut by it.
        place_case{"fill_cuts_what_overflows",
                   {400, 300, 72, 72},
                   a4(picture_fit::fill),
                   {a4_width, a4_height},
                   {-263.622f, 0, 858.898f, a4_height},
                   fz_rect{0, 0, a4_width, a4_height}},
        // 380 × 280 inside 10 pt margins: 9.5 times, 285 high, cut to the
        // margins.
        place_case{"fill_cuts_to_the_margins",
                   {40, 30, 72, 72},
                   on_page({400, 300}, picture_fit::fill, page_orientation::portrait, 10),
                   {400, 300},
                   {10, 7.5f, 390, 292.5f},
                   fz_rect{10, 10, 390, 290}},
        place_case{"fill_of_the_same_shape_cuts_nothing",
                   {80, 60, 72, 72},
                   on_page({400, 300}, picture_fit::fill),
                   {400, 300},
                   {0, 0, 400, 300},
                   {}},
        place_case{"exact_stretches_to_the_margins",
                   {400, 300, 72, 72},
                   a4(picture_fit::exact, page_orientation::portrait, ten_mm),
                   {a4_width, a4_height},
                   {ten_mm, ten_mm, 566.929f, 813.543f},
                   {}},
        place_case{"shrink_fits_a_larger_picture",
                   {3000, 2000, 72, 72},
                   a4(picture_fit::shrink),
                   {a4_width, a4_height},
                   {0, 222.520f, a4_width, 619.370f},
                   {}},
        place_case{"shrink_leaves_a_smaller_picture_at_its_size",
                   {200, 100, 72, 72},
                   a4(picture_fit::shrink),
                   {a4_width, a4_height},
                   {197.638f, 370.945f, 397.638f, 470.945f},
                   {}},
        // At 72 dpi instead of 300 it is 600 pt wide, wider than the page.
        place_case{"shrink_at_the_dpi_asked",
                   {600, 300, 300, 300},
                   with_dpi(a4(picture_fit::shrink), 72),
                   {a4_width, a4_height},
                   {0, 272.126f, a4_width, 569.764f},
                   {}},
        place_case{"shrink_at_its_own_dpi",
                   {600, 300, 300, 300},
                   a4(picture_fit::shrink),
                   {a4_width, a4_height},
                   {225.638f, 384.945f, 369.638f, 456.945f},
                   {}},
        place_case{"enlarge_fits_a_smaller_picture",
                   {200, 100, 72, 72},
                   a4(picture_fit::enlarge),
                   {a4_width, a4_height},
                   {0, 272.126f, a4_width, 569.764f},
                   {}},
        // Wider than the page though not as high: at its size, cut.
        place_case{"enlarge_leaves_a_wider_picture_at_its_size",
                   {800, 100, 72, 72},
                   a4(picture_fit::enlarge),
                   {a4_width, a4_height},
                   {-102.362f, 370.945f, 697.638f, 470.945f},
                   fz_rect{0, 0, a4_width, a4_height}},
        place_case{"enlarge_leaves_a_larger_picture_at_its_size",
                   {3000, 2000, 72, 72},
                   a4(picture_fit::enlarge),
                   {a4_width, a4_height},
                   {-1202.362f, -579.055f, 1797.638f, 1420.945f},
                   fz_rect{0, 0, a4_width, a4_height}},
        place_case{"into_enlarges_a_tiny_picture",
                   {1, 1, 72, 72},
                   a4(),
                   {a4_width, a4_height},
                   {0, 123.307f, a4_width, 718.583f},
                   {}},
        place_case{"into_shrinks_a_huge_picture",
                   {60000, 40000, 72, 72},
                   a4(),
                   {a4_width, a4_height},
                   {0, 222.520f, a4_width, 619.370f},
                   {}},
        // 100 × 50 pt into 400 × 300 pt: 4 times.
        place_case{"into_at_unequal_resolutions",
                   {100, 100, 72, 144},
                   on_page({400, 300}),
                   {400, 300},
                   {0, 50, 400, 250},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(place_picture, a_shape_too_long_and_narrow_for_any_page_is_refused) {
  // At 14400 pt long, 1 px across is 0.22 pt: under 1 pt.
  EXPECT_THROW(place_picture({1, 65536, 72, 72}, {}), failure);
  // With 1 pt margins the page is 2.22 pt across: readers take it.
  const picture_place place = place_picture({1, 65536, 72, 72}, with_margin(1));
  EXPECT_NEAR(place.page.y1, 14400, tolerance);
  EXPECT_NEAR(place.picture.x1 - place.picture.x0, 0.2197f, 0.001f);
}

TEST(page_layout, is_default_only_while_it_places_pictures_as_without_options) {
  page_layout layout;
  EXPECT_TRUE(layout.is_default());
  // Orientation and fit act only on a page size.
  layout.orientation = page_orientation::landscape;
  layout.fit = picture_fit::fill;
  EXPECT_TRUE(layout.is_default());
  EXPECT_FALSE(with_margin(1).is_default());
  EXPECT_FALSE(with_dpi({}, 72).is_default());
  EXPECT_FALSE(a4().is_default());
}

}  // namespace
}  // namespace quirefold::testing
