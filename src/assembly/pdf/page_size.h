#pragma once

#include <mupdf/fitz.h>

namespace quirefold {

// The largest page side, in points, that PDF readers accept (200 inches).
// A larger page is scaled down to it, its image keeping all of its pixels.
inline constexpr float max_page_side = 14400.0f;

// The smallest page side, in points, that PDF readers handle: a smaller
// page is scaled up to it as far as the largest side allows.
inline constexpr float min_page_side = 3.0f;

// `box` scaled, keeping its aspect ratio, so that both sides lie within what
// readers accept, as far as the largest side allows; `scale` gets the
// factor. With a `margin`, that holds of the page that has it around the
// box on every side, and the margin itself is not scaled. Throws for a
// shape whose short side stays under 1 pt even then.
fz_rect fit_page(fz_rect box, float& scale, float margin = 0.0f);

}  // namespace quirefold
