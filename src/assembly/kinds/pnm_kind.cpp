// PNM files (PBM, PGM, PPM, PAM): read here, since MuPDF 1.21 misreads
// 16-bit samples and unfinished PAM headers; every map a page, stored
// without loss.

#include "assembly/kinds/bilevel_image.h"
#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/image_bitmap.h"
#include "assembly/kinds/image_page.h"
#include "assembly/readers/pnm_reader.h"

#include <span>

namespace quirefold {

namespace {

bool recognises(const entry_data& entry) { return entry.format == FZ_IMAGE_PNM; }

// A file of one float map is left to MuPDF, which reads those.
bool add_pages(entry_data& entry, entry_pages& pages) {
  fz_buffer* const file = entry.owned_file();
  const auto maps = read_pnm(std::span<const unsigned char>(file->data, file->len));
  if (!maps) {
    return false;
  }
  // PNM has no resolution: the default for pictures sizes the page, as it
  // does for every picture without one (image_page.h).
  fz_context* const ctx = mupdf_context();
  for (const pnm_image& pnm : *maps) {
    fz_colorspace* colorspace = pnm.colours == 1   ? fz_device_gray(ctx)
                                : pnm.colours == 3 ? fz_device_rgb(ctx)
                                                   : fz_device_cmyk(ctx);
    // A bitmap (PBM, or a grey map of nothing else) is coded as one.
    const std::optional<bilevel_bitmap> bitmap =
        pnm.bits == 8 && pnm.alpha.empty() && pnm.colours != 4
            ? samples_bitmap({pnm.colour.data(), pnm.width, pnm.height,
                              static_cast<size_t>(pnm.width) * pnm.colours, pnm.colours,
                              pnm.colours, false})
            : std::nullopt;
    const image_owner image = bitmap ? bitmap_image(*bitmap, 0, 0, nullptr)
                                     : flate_image(pnm.width, pnm.height, pnm.bits, colorspace, 0,
                                                   0, pnm.colour, pnm.alpha);
    pages.made_bytes += add_image_page(pages.doc, image.get(), pages.layout);
  }
  return !maps->empty();
}

}  // namespace

extern const entry_kind pnm_kind{"PNM image", recognises, add_pages};

}  // namespace quirefold
