// HEIF pictures: HEIC from phones, AVIF from the web, recognised by their
// content and decoded (see decoded_picture_page.h).

#include "assembly/kinds/decoded_picture_page.h"
#include "assembly/readers/heif_reader.h"

namespace quirefold {

extern const entry_kind heif_kind{"HEIF image", recognised_by<is_heif>, add_decoded_pages};

}  // namespace quirefold
