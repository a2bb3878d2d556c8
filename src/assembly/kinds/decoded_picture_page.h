#pragma once

// The page of a picture of the kinds decoded here (WebP, HEIF, JPEG XL):
// its stored form (picture_storage.h) drawn as MuPDF draws an image page.

#include "assembly/kinds/entry_kind.h"

#include <span>

namespace quirefold {

// Whether `entry`'s bytes are of the kind `is_kind` tells by its content.
template <bool (*is_kind)(std::span<const unsigned char>)>
bool recognised_by(const entry_data& entry) {
  return is_kind(std::span<const unsigned char>(entry.file->data, entry.file->len));
}

// Adds the page of `entry`, taken from the run's decoding ahead where
// there is one, else decoded here.
bool add_decoded_pages(entry_data& entry, entry_pages& pages);

}  // namespace quirefold
