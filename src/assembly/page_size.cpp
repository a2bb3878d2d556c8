#include "assembly/page_size.h"

#include "assembly/mupdf_layer.h"

#include <algorithm>

namespace quirefold {

fz_rect fit_page(fz_rect box, float& scale) {
  const float longer = std::max(box.x1 - box.x0, box.y1 - box.y0);
  const float shorter = std::min(box.x1 - box.x0, box.y1 - box.y0);
  scale = 1.0f;
  if (longer > max_page_side) {
    scale = max_page_side / longer;
  } else if (shorter > 0.0f && shorter < min_page_side) {
    // Up to the smallest side readers handle, unless that would push the
    // longer side past the largest.
    scale = std::min(min_page_side / shorter, max_page_side / longer);
  }
  // Longer than 4800 times its width: no scale fits both limits, and MuPDF
  // reads a page under 1 pt as 1 x 1 pt.
  if (shorter * scale < min_page_side - 0.001f) {
    fail(QStringLiteral("its page of %1 × %2 pt is too long and narrow: PDF readers take sides "
                        "of %3 to %4 pt")
             .arg(double(box.x1 - box.x0))
             .arg(double(box.y1 - box.y0))
             .arg(double(min_page_side))
             .arg(double(max_page_side)));
  }
  return fz_transform_rect(box, fz_scale(scale, scale));
}

}  // namespace quirefold
