/*
 * Works out, for one picture, the page box, the rectangle the picture is drawn into and an
 * optional clip, all in points. The picture's pixels become a natural size first, and both routes
 * start from it. Without a page size, the page grows around the picture and fit_page bounds the
 * result. With one, the page is turned if needed, the margins are taken off, and the picture is
 * fitted to what is left and centred.
 */
#include "assembly/pdf/page_layout.h"

#include "assembly/pdf/page_size.h"

#include <algorithm>
#include <utility>

namespace quirefold {

namespace {

constexpr float points_per_inch = 72.0f;

// Less than this past the area is rounding, not a picture to cut.
constexpr float overflow_tolerance = 0.01f;

// The picture's size in points at its resolution, or at the layout's.
page_extent natural_size(const picture_shape& picture, const page_layout& layout) {
  // The axes are divided separately, so pixels need not be square: 600 x 600 pixels at 200 x 100
  // dpi give 216 x 432 pt. Neither divisor may be zero.
  const float xres = layout.dpi ? *layout.dpi : static_cast<float>(picture.xres);
  const float yres = layout.dpi ? *layout.dpi : static_cast<float>(picture.yres);
  return {static_cast<float>(picture.width) * points_per_inch / xres,
          static_cast<float>(picture.height) * points_per_inch / yres};
}

// The page the picture's own size makes, with the margins around it.
picture_place natural_page(page_extent size, float margin) {
  float scale = 1.0f;
  const fz_rect box = fit_page(fz_make_rect(0, 0, size.width, size.height), scale, margin);
  if (margin == 0.0f) {
    return {box, box, std::nullopt};
  }
  // fit_page has left room for the unscaled margins: 20000 x 10000 pt with a margin of 100 shrinks
  // by 0.71 to 14200 x 7100, making a page of 14400 x 7300.
  const fz_rect picture = fz_translate_rect(box, margin, margin);
  return {fz_make_rect(0, 0, picture.x1 + margin, picture.y1 + margin), picture, std::nullopt};
}

page_extent oriented(page_extent page, page_orientation orientation, page_extent picture) {
  if (orientation == page_orientation::portrait) {
    return page;
  }
  const bool landscape =
      orientation == page_orientation::landscape || picture.width > picture.height;
  // A square page has no way to turn.
  if (landscape ? page.width < page.height : page.width > page.height) {
    std::swap(page.width, page.height);
  }
  return page;
}

// The size `picture` is drawn at inside an area of `area`.
page_extent fitted(page_extent picture, page_extent area, picture_fit fit) {
  // The smaller ratio keeps both sides inside, the larger one covers: 400 x 200 in a 200 x 200
  // area gives 200 x 100 here, but 400 x 200 for fill.
  const float into = std::min(area.width / picture.width, area.height / picture.height);
  const page_extent inside{picture.width * into, picture.height * into};
  switch (fit) {
    case picture_fit::into:
      return inside;
    case picture_fit::fill: {
      const float cover = std::max(area.width / picture.width, area.height / picture.height);
      return {picture.width * cover, picture.height * cover};
    }
    case picture_fit::exact:
      return area;
    case picture_fit::shrink:
      return picture.width > area.width || picture.height > area.height ? inside : picture;
    case picture_fit::enlarge:
      // One side already reaching the area rules out growth. A picture too large one way therefore
      // keeps its size, and place_picture clips it.
      return picture.width < area.width && picture.height < area.height ? inside : picture;
  }
  return inside;
}

}  // namespace

picture_place place_picture(const picture_shape& picture, const page_layout& layout) {
  const page_extent natural = natural_size(picture, layout);
  if (!layout.page_size) {
    return natural_page(natural, layout.margin);
  }
  const page_extent page = oriented(*layout.page_size, layout.orientation, natural);
  const float margin = layout.margin;
  const page_extent area{page.width - 2.0f * margin, page.height - 2.0f * margin};
  const page_extent drawn = fitted(natural, area, layout.fit);
  // Equal margins make the page's centre the area's too. An overflowing picture may start at a
  // negative offset.
  const float x0 = (page.width - drawn.width) / 2.0f;
  const float y0 = (page.height - drawn.height) / 2.0f;
  picture_place place{fz_make_rect(0, 0, page.width, page.height),
                      fz_make_rect(x0, y0, x0 + drawn.width, y0 + drawn.height), std::nullopt};
  if (drawn.width > area.width + overflow_tolerance ||
      drawn.height > area.height + overflow_tolerance) {
    place.clip = fz_make_rect(margin, margin, page.width - margin, page.height - margin);
  }
  return place;
}

}  // namespace quirefold
