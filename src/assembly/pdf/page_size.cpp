#include "assembly/pdf/page_size.h"

#include "assembly/pdf/mupdf_layer.h"

#include <QCoreApplication>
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
  // So long and narrow that at the largest size its short side stays under
  // 1 pt: MuPDF reads such a page as 1 x 1 pt, other readers not at all.
  if (shorter > 0.0f && shorter * scale < 1.0f) {
    fail(QCoreApplication::translate(
             "page",
             "its page of %1 × %2 pt is too long and narrow: at the largest side "
             "PDF readers take, %3 pt, the other would be under 1 pt")
             .arg(double(box.x1 - box.x0))
             .arg(double(box.y1 - box.y0))
             .arg(double(max_page_side)));
  }
  return fz_transform_rect(box, fz_scale(scale, scale));
}

}  // namespace quirefold
