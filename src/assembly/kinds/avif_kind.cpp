// AVIF pictures, still or image sequences, recognised by their content and
// decoded (see decoded_picture_page.h).

#include "assembly/kinds/decoded_picture_page.h"
#include "assembly/readers/avif_reader.h"

namespace quirefold {

extern const entry_kind avif_kind{"AVIF image", recognised_by<is_avif>, add_decoded_pages};

}  // namespace quirefold
