// JPEG XL pictures, recognised by their
// content and decoded (see decoded_picture_page.h).

#include "assembly/kinds/decoded_picture_page.h"
#include "assembly/readers/jxl_reader.h"

namespace quirefold {

extern const entry_kind jxl_kind{"JPEG XL image", recognised_by<is_jxl>, add_decoded_pages};

}  // namespace quirefold
