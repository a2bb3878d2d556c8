#pragma once

// Where a picture's page is and where on it the picture goes: by default
// the page is the picture's own size at its resolution; the command line
// may ask for pages of one size instead, with margins, a way to fit the
// picture and a resolution of its own. Documents keep their own pages.

#include <mupdf/fitz.h>

#include <optional>

namespace quirefold {

// The dots per inch of a picture that states none, as MuPDF's readers of
// PNG and JPEG take them.
inline constexpr int default_picture_dpi = 96;

// A page's width and height in points, as readers show it.
struct page_extent {
  float width = 0.0f;
  float height = 0.0f;
};

enum class page_orientation {
  portrait,    // the page as its size gives it
  landscape,   // a portrait page turned, a landscape one as given
  as_picture,  // turned for each picture: landscape when it is wider than tall
};

// How a picture fills the page less its margins.
enum class picture_fit {
  into,     // its shape kept, inside, centred
  fill,     // its shape kept, covering it, cut where it overflows
  exact,    // stretched to it
  shrink,   // as into where it is larger, else at its own size, centred
  enlarge,  // as into where it is smaller both ways, else at its own size
};

// How pictures are made smaller than their files keep them; by default
// not at all. It goes with the layout because the size a picture is drawn
// at decides its resolution.
struct picture_reduction {
  std::optional<float> max_dpi;     // none: every pixel kept
  std::optional<int> jpeg_quality;  // 1 to 100; none: stored as without it

  bool is_default() const { return !max_dpi && !jpeg_quality; }
};

struct page_layout {
  std::optional<page_extent> page_size;  // none: each page is its picture's size
  page_orientation orientation = page_orientation::portrait;
  picture_fit fit = picture_fit::into;
  float margin = 0.0f;       // in points, on every side
  std::optional<float> dpi;  // none: each picture at the resolution its file states
  picture_reduction reduction;

  // Whether pictures are placed as without any option. Orientation and fit
  // act only on a page size, so they do not count without one.
  bool is_default() const { return !page_size && margin == 0.0f && !dpi; }
};

// An upright picture: its pixels across and down, and its dots per inch
// each way, as fz_image_resolution gives them.
struct picture_shape {
  int width = 0;
  int height = 0;
  int xres = 0;
  int yres = 0;
};

// A picture's page: its box from (0, 0), the rectangle the upright picture
// is drawn into (y down from the top of the page, as MuPDF's devices
// draw), and where that overflows the page less its margins, that area,
// to which it is cut.
struct picture_place {
  fz_rect page;
  fz_rect picture;
  std::optional<fz_rect> clip;
};

// The page of `picture` under `layout`. Without a page size the page is
// the picture at its natural size with the margins around it, scaled
// within the sizes readers accept (page_size.h); throws for a shape that
// cannot be made such a page. `layout` must leave room inside its margins.
picture_place place_picture(const picture_shape& picture, const page_layout& layout);

}  // namespace quirefold
