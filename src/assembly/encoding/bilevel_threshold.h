#pragma once

// Grey pictures made black and white for --bilevel: Sauvola's adaptive
// threshold (Leptonica's), which follows uneven light across a page and
// keeps strokes thinner than a global threshold does.

#include "assembly/encoding/bilevel_storage.h"

#include <span>

namespace quirefold {

// Sauvola's k when none is given, and the range it may take: the larger,
// the more of a faint stroke turns white.
inline constexpr float default_sauvola_k = 0.34f;
inline constexpr char default_sauvola_k_text[] = "0.34";  // as a bare --bilevel gives it
inline constexpr float least_sauvola_k = 0.01f;
inline constexpr float most_sauvola_k = 1.0f;

// `grey`, `width` × `height` samples of 8 bits, 0 black, at `dpi` dots
// per inch (0: unknown), as a bitmap; the window of each pixel's threshold
// is some 4 mm across.
bilevel_bitmap threshold_picture(std::span<const unsigned char> grey, int width, int height,
                                 int dpi, float k);

}  // namespace quirefold
