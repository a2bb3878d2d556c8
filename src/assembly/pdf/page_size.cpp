#include "assembly/pdf/page_size.h"

#include "assembly/pdf/mupdf_layer.h"

#include <QCoreApplication>
#include <algorithm>

namespace quirefold {

fz_rect fit_page(fz_rect box, float& scale, float margin) {
  const float longer = std::max(box.x1 - box.x0, box.y1 - box.y0);
  const float shorter = std::min(box.x1 - box.x0, box.y1 - box.y0);
  // Both margins of a side; the page is the box and them.
  const float margins = 2.0f * margin;
  scale = 1.0f;
  if (longer + margins > max_page_side) {
    scale = (max_page_side - margins) / longer;
  } else if (shorter > 0.0f && shorter + margins < min_page_side) {
    // Up to the smallest side readers handle, unless that would push the
    // longer side past the largest.
    scale = std::min((min_page_side - margins) / shorter, (max_page_side - margins) / longer);
  }
  // So long and narrow that at the largest size its short side stays under
  // 1 pt: MuPDF reads such a page as 1 x 1 pt, other readers not at all.
  if (shorter > 0.0f && shorter * scale + margins < 1.0f) {
    fail(QCoreApplication::translate(
             "page",
             "its page of %1 × %2 pt is too long and narrow: at the largest side "
             "PDF readers take, %3 pt, the other would be under 1 pt")
             .arg(double(box.x1 - box.x0 + margins))
             .arg(double(box.y1 - box.y0 + margins))
             .arg(double(max_page_side)));
  }
  return fz_transform_rect(box, fz_scale(scale, scale));
}

}  // namespace quirefold
