#include "assembly/kinds/bilevel_image.h"

#include "assembly/encoding/bilevel_storage.h"
#include "assembly/encoding/bilevel_threshold.h"
#include "assembly/encoding/picture_storage.h"
#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/image_bitmap.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/readers/picture_memory.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace quirefold {

namespace {

// The bytes the image's data take now.
size_t stored_size(pdf_obj* image) {
  const buffer_owner raw(
      mupdf_call([&](fz_context* ctx) { return pdf_load_raw_stream(ctx, image); }));
  return raw->len;
}

bilevel_stream coded(const bilevel_bitmap& bitmap) {
  const std::vector<unsigned char> white = white_rows(bitmap);
  const buffer_owner g4(mupdf_call([&](fz_context* ctx) {
    return fz_compress_ccitt_fax_g4(ctx, white.data(), bitmap.width, bitmap.height);
  }));
  return smallest_bilevel(bitmap, white, std::vector<unsigned char>(g4->data, g4->data + g4->len));
}

// The image made black and white by the adaptive threshold, drawn `drawn`
// points across its page.
bilevel_bitmap thresholded(pdf_document* doc, pdf_obj* image, float drawn, float k) {
  const image_owner loaded(
      mupdf_call([&](fz_context* ctx) { return pdf_load_image(ctx, doc, image); }));
  check_decodable_size(loaded.get());
  claim_picture_memory(static_cast<std::uint64_t>(loaded->w),
                       static_cast<std::uint64_t>(loaded->h));
  pixmap_owner pixels(mupdf_call([&](fz_context* ctx) {
    return fz_get_pixmap_from_image(ctx, loaded.get(), nullptr, nullptr, nullptr, nullptr);
  }));
  if (pixels->n != 1 || pixels->alpha != 0) {
    pixels.reset(mupdf_call([&](fz_context* ctx) {
      return fz_convert_pixmap(ctx, pixels.get(), fz_device_gray(ctx), nullptr, nullptr,
                               fz_default_color_params, 0);
    }));
  }
  const int width = pixels->w;
  const int height = pixels->h;
  std::vector<unsigned char> grey(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(&grey[static_cast<size_t>(y) * width],
                pixels->samples + static_cast<ptrdiff_t>(y) * pixels->stride,
                static_cast<size_t>(width));
  }
  const int dpi = drawn > 0 ? static_cast<int>(width * 72.0f / drawn) : 0;
  return threshold_picture(grey, width, height, dpi, k);
}

// Stores `image` as a bitmap where it is one (or, with `k`, is made one),
// then its soft mask where that is one, and leaves out a soft mask that
// hides nothing. Returns whether every pixel of it is white.
bool store_image(pdf_document* doc, pdf_obj* image, float drawn, std::optional<float> k,
                 std::unordered_set<int>& done) {
  if (!done.insert(pdf::number(image)).second) {
    return false;
  }
  const std::optional<image_bitmap> read = read_image_bitmap(image);
  if (!read && k && !mupdf_call([&](fz_context* ctx) {
        return pdf_dict_get_bool(ctx, image, PDF_NAME(ImageMask)) != 0;
      })) {
    const bilevel_bitmap made = thresholded(doc, image, drawn, *k);
    put_bilevel(doc, image, made, coded(made));
  } else if (read) {
    const bilevel_stream stream = coded(read->bitmap);
    // A bitmap stored as well already (a TIFF's own G4) stays as it is.
    if (!read->one_bit || stream.data.size() < stored_size(image)) {
      put_bilevel(doc, image, read->bitmap, stream);
    }
  }
  pdf_obj* const mask = pdf::get(image, PDF_NAME(SMask));
  if (pdf::is_stream(mask) && store_image(doc, mask, drawn, std::nullopt, done)) {
    pdf::remove(image, PDF_NAME(SMask));
  }
  return read && std::all_of(read->bitmap.rows.begin(), read->bitmap.rows.end(),
                             [](unsigned char b) { return b == 0; });
}

}  // namespace

void put_bilevel(pdf_document* doc, pdf_obj* image, const bilevel_bitmap& bitmap,
                 const bilevel_stream& stream) {
  const buffer_owner data(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, stream.data.data(), stream.data.size());
  }));
  mupdf_call([&](fz_context* ctx) { pdf_update_stream(ctx, doc, image, data.get(), 1); });
  pdf::put(image, PDF_NAME(ColorSpace), PDF_NAME(DeviceGray));
  pdf::put_int(image, PDF_NAME(BitsPerComponent), 1);
  for (pdf_obj* key : {PDF_NAME(Decode), PDF_NAME(DecodeParms), PDF_NAME(SMaskInData), PDF_NAME(DL),
                       PDF_NAME(Intent)}) {
    pdf::remove(image, key);
  }
  // A key of the samples it had would mask the wrong pixels of the bitmap.
  if (pdf::is_array(pdf::get(image, PDF_NAME(Mask)))) {
    pdf::remove(image, PDF_NAME(Mask));
  }
  switch (stream.filter) {
    case bilevel_filter::jbig2:
      pdf::put(image, PDF_NAME(Filter), PDF_NAME(JBIG2Decode));
      break;
    case bilevel_filter::g4: {
      pdf::put(image, PDF_NAME(Filter), PDF_NAME(CCITTFaxDecode));
      const obj_owner parameters = pdf::new_dict(doc);
      pdf::put_int(parameters.get(), PDF_NAME(K), -1);
      pdf::put_int(parameters.get(), PDF_NAME(Columns), bitmap.width);
      pdf::put_int(parameters.get(), PDF_NAME(Rows), bitmap.height);
      pdf::put(image, PDF_NAME(DecodeParms), parameters.get());
      break;
    }
    case bilevel_filter::flate:
      pdf::put(image, PDF_NAME(Filter), PDF_NAME(FlateDecode));
      break;
  }
}

image_owner bilevel_image(fz_image* image) {
  check_decodable_size(image);
  claim_picture_memory(static_cast<std::uint64_t>(image->w), static_cast<std::uint64_t>(image->h));
  const pixmap_owner pixels(mupdf_call([&](fz_context* ctx) {
    return fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
  }));
  const int colours = pixels->n - pixels->alpha - pixels->s;
  const std::optional<bilevel_bitmap> bitmap =
      colours == 1 || colours == 3 ? samples_bitmap({pixels->samples, pixels->w, pixels->h,
                                                     static_cast<size_t>(pixels->stride), pixels->n,
                                                     colours, pixels->alpha != 0})
                                   : std::nullopt;
  if (!bitmap) {
    return nullptr;
  }
  image_owner made = bitmap_image(*bitmap, image->xres, image->yres, image->mask);
  made->orientation = image->orientation;
  return made;
}

image_owner bitmap_image(const bilevel_bitmap& bitmap, int xres, int yres, fz_image* mask) {
  return stored_image(zlib_data(white_rows(bitmap), fast_flate), false, bitmap.width, bitmap.height,
                      fz_device_gray(mupdf_context()), 1, mask, xres, yres, false);
}

void store_bilevel_pictures(pdf_document* doc, int first, int end, std::optional<float> sauvola_k) {
  std::unordered_set<int> done;
  for (int index = first; index < end; ++index) {
    pdf_obj* const page =
        mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, index); });
    const fz_rect box = mupdf_call([&](fz_context* ctx) {
      return pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
    });
    pdf_obj* const objects = pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject));
    for (int i = 0, count = pdf::entries(objects); i < count; ++i) {
      pdf_obj* const object = pdf::value_at(objects, i);
      if (pdf::is_stream(object) &&
          pdf::is_name(pdf::get(object, PDF_NAME(Subtype)), PDF_NAME(Image))) {
        // A white picture stays, though its mask may go.
        static_cast<void>(store_image(doc, object, box.x1 - box.x0, sauvola_k, done));
      }
    }
  }
}

}  // namespace quirefold
