// TIFF files: checked for what MuPDF 1.21 would misread or allocate
// without end (see tiff_check.h); their pages are then a picture's.

#include "assembly/kinds/entry_kind.h"
#include "assembly/readers/tiff_check.h"

#include <span>

namespace quirefold {

namespace {

bool recognises(const entry_data& entry) { return entry.format == FZ_IMAGE_TIFF; }

bool add_pages(entry_data& entry, entry_pages&) {
  fz_buffer* const file = entry.owned_file();
  check_tiff(std::span<const unsigned char>(file->data, file->len));
  return false;
}

}  // namespace

extern const entry_kind tiff_kind{"TIFF image", recognises, add_pages};

}  // namespace quirefold
