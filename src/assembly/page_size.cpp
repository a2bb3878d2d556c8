#include "assembly/page_size.h"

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
  return fz_transform_rect(box, fz_scale(scale, scale));
}

}  // namespace quirefold
