// WebP pictures, lossy or lossless, still or animated, recognised by their
// content and decoded (see decoded_picture_page.h).

#include "assembly/kinds/decoded_picture_page.h"
#include "assembly/readers/webp_reader.h"

namespace quirefold {

extern const entry_kind webp_kind{"WebP image", recognised_by<is_webp>, add_decoded_pages};

}  // namespace quirefold
