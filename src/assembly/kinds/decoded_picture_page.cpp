/*
 * Turns a picture's stored form into one page of the run's PDF. The form comes from the decoding
 * ahead where the run has one, else it is prepared on the spot. A whole JPEG file goes on to the
 * JPEG kind; any other form becomes an image, with its alpha as soft mask, is drawn on a new page
 * and then gets its colour profile.
 */
#include "assembly/kinds/decoded_picture_page.h"

#include "assembly/kinds/colour_profile.h"
#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/image_page.h"
#include "assembly/kinds/picture_decoding.h"
#include "assembly/readers/picture_decoders.h"

namespace quirefold {

extern const entry_kind jpeg_kind;

namespace {

buffer_owner new_buffer(const std::vector<unsigned char>& bytes) {
  return buffer_owner(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size());
  }));
}

fz_colorspace* device_space(int colours) {
  fz_context* ctx = mupdf_context();
  return colours == 1 ? fz_device_gray(ctx) : fz_device_rgb(ctx);
}

// MuPDF's number for an EXIF orientation: its own order of turns and
// flips (see fz_image_orientation).
uint8_t mupdf_orientation(int exif) {
  // Indexed by the EXIF value: 6 gives 4 and 8 gives 2. Values outside 1 to 8 give 0, MuPDF's
  // number for no stated orientation.
  static constexpr uint8_t by_exif[] = {0, 1, 5, 3, 7, 6, 4, 8, 2};
  return exif >= 1 && exif <= 8 ? by_exif[exif] : 0;
}

}  // namespace

bool add_decoded_pages(entry_data& entry, entry_pages& pages) {
  const std::span<const unsigned char> file(entry.file->data, entry.file->len);
  stored_picture stored =
      pages.pictures != nullptr ? pages.pictures->take(file) : prepare_picture(file, pages.storage);
  if (!stored.jpeg_file.empty()) {
    pages.made_bytes += stored.jpeg_file.size();
    entry_data jpeg{entry.name, new_buffer(stored.jpeg_file), FZ_IMAGE_JPEG, true};
    return jpeg_kind.add_pages(jpeg, pages);
  }
  pages.made_bytes += stored.colour.size() + stored.alpha.size();
  image_owner mask;
  if (!stored.alpha.empty()) {
    mask = stored_image(stored.alpha, false, stored.width, stored.height, device_space(1),
                        stored.alpha_bits, nullptr);
  }
  image_owner image =
      stored_image(stored.colour, stored.jpeg, stored.width, stored.height,
                   device_space(stored.colours), stored.bits, mask.get(), stored.xres, stored.yres);
  image->orientation = mupdf_orientation(stored.orientation);
  pages.made_bytes += add_image_page(pages.doc, image.get(), pages.layout);
  // The picture's own profile wins over its code points. Primaries 12 with transfer 13 give a
  // Display P3 profile; primaries 1 with 13 give none, and the image stays in its device colour
  // space.
  const QByteArray icc = stored.icc.empty()
                             ? coded_colour_profile(stored.coded)
                             : QByteArray(reinterpret_cast<const char*>(stored.icc.data()),
                                          static_cast<qsizetype>(stored.icc.size()));
  if (!icc.isEmpty()) {
    // Works on the document's last page, so it has to follow add_image_page.
    attach_profile(pages.doc, icc, stored.colours);
  }
  return true;
}

}  // namespace quirefold
