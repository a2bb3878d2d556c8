#pragma once

// The pictures of a run's picture pages that show only black and white,
// stored the smallest way without loss (bilevel_storage.h), whatever kind
// brought them; and, for --bilevel, every other picture made black and
// white first. Documents keep their pages: their pages are not given here.

#include "assembly/encoding/bilevel_storage.h"
#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <optional>

namespace quirefold {

// `image`, which MuPDF decodes, as a Flate image of one bit a pixel
// where every pixel of it is black or white and opaque, with the same
// resolution, orientation and soft mask, so that a PDF carries it; null
// where it is not. Spares the pages of such pictures the colour that
// MuPDF's writer would deflate.
image_owner bilevel_image(fz_image* image);

// `bitmap` as a Flate image of one bit a pixel, at `xres` × `yres` dots
// per inch (0: none stated), `mask` (or null) its soft mask.
image_owner bitmap_image(const bilevel_bitmap& bitmap, int xres, int yres, fz_image* mask);

// `image`, an image XObject of `doc`, becomes `stream`: the bitmap in
// DeviceGray at one bit a pixel, without a /Decode.
void put_bilevel(pdf_document* doc, pdf_obj* image, const bilevel_bitmap& bitmap,
                 const bilevel_stream& stream);

class bilevel_coding;

// Every image of pages `first` to `end` - 1 of `doc`, and its soft mask,
// whose every pixel is black or white, stored as the smallest of JBIG2,
// CCITT G4 and Flate where that is smaller than it is stored now. With
// `sauvola_k`, every other image of them is made black and white by that
// adaptive threshold (bilevel_threshold.h) at its own resolution, its soft
// mask kept. Coded on `coding`'s workers where given, else here; a
// failure there names `entry`.
void store_bilevel_pictures(pdf_document* doc, int first, int end, const QString& entry,
                            std::optional<float> sauvola_k = std::nullopt,
                            bilevel_coding* coding = nullptr);

}  // namespace quirefold
