#pragma once

// Pictures made smaller as the command line's --max-dpi and --jpeg-quality
// ask: fewer pixels where the picture is drawn finer than the limit, JPEG
// where that is smaller than how it is stored. Every picture's page is
// drawn through add_image_page, which asks here once its drawn size is
// known; documents keep their pages.

#include "assembly/pdf/mupdf_layer.h"
#include "assembly/pdf/page_layout.h"

namespace quirefold {

// What `image` becomes under `reduction`, drawn `drawn_width` by
// `drawn_height` points along its own (unturned) width and height; null
// where it stays as it is: at or below the limit and no smaller as JPEG.
// The result keeps the image's orientation and soft mask.
image_owner reduced_image(fz_image* image, float drawn_width, float drawn_height,
                          const picture_reduction& reduction);

// The bytes `image`'s compressed data and its soft mask's hold.
size_t stored_bytes(fz_image* image);

}  // namespace quirefold
