/*
 * Finds a document's pictures that are pure black and white, or makes them so by a threshold, and
 * replaces their data with one-bit streams. store_bilevel_pictures walks the pages and gives each
 * image to one bilevel_pass, which builds a bilevel_work and has it coded at once or by the
 * bilevel_coding it was given. Either way the stream comes back through put_bilevel, which
 * rewrites the image's dictionary to match. Apart from that, bilevel_image and bitmap_image make a
 * one-bit MuPDF image from one not yet in a document.
 */
#include "assembly/kinds/bilevel_image.h"

#include "assembly/encoding/bilevel_storage.h"
#include "assembly/encoding/bilevel_threshold.h"
#include "assembly/encoding/picture_storage.h"
#include "assembly/kinds/bilevel_coding.h"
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
  // The raw stream is still coded, so this is the size a new stream has to beat. It must be taken
  // before the image is handed over, which may replace that stream.
  const buffer_owner raw(
      mupdf_call([&](fz_context* ctx) { return pdf_load_raw_stream(ctx, image); }));
  return raw->len;
}

// The image's grey samples, for the adaptive threshold, into `work`; the
// image drawn `drawn` points across its page.
void read_grey(pdf_document* doc, pdf_obj* image, float drawn, bilevel_work& work) {
  const image_owner loaded(
      mupdf_call([&](fz_context* ctx) { return pdf_load_image(ctx, doc, image); }));
  // The size is checked and the memory claimed before the pixels are decoded, which is where the
  // large allocation happens.
  check_decodable_size(loaded.get());
  claim_picture_memory(static_cast<std::uint64_t>(loaded->w),
                       static_cast<std::uint64_t>(loaded->h));
  pixmap_owner pixels(mupdf_call([&](fz_context* ctx) {
    return fz_get_pixmap_from_image(ctx, loaded.get(), nullptr, nullptr, nullptr, nullptr);
  }));
  // Only a single channel without alpha can be copied as it is below, one byte a pixel.
  if (pixels->n != 1 || pixels->alpha != 0) {
    pixels.reset(mupdf_call([&](fz_context* ctx) {
      return fz_convert_pixmap(ctx, pixels.get(), fz_device_gray(ctx), nullptr, nullptr,
                               fz_default_color_params, 0);
    }));
  }
  const int width = pixels->w;
  const int height = pixels->h;
  // Only the dimensions are set; the rows stay empty until the threshold fills the bitmap from the
  // grey samples.
  work.bitmap = {width, height, {}};
  work.grey.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Copied row by row because the pixmap's stride may be longer than its width, while the grey
  // samples are packed.
  for (int y = 0; y < height; ++y) {
    std::memcpy(&work.grey[static_cast<size_t>(y) * width],
                pixels->samples + static_cast<ptrdiff_t>(y) * pixels->stride,
                static_cast<size_t>(width));
  }
  // 2480 pixels drawn 595 points wide give 2480 * 72 / 595, cut to 300 dpi. An unknown or empty
  // width gives 0.
  work.dpi = drawn > 0 ? static_cast<int>(width * 72.0f / drawn) : 0;
}

// State of one walk over the pages. `done` holds the object numbers already met, so a picture used
// on several pages is coded once, with the width of the first. `entry` is a reference and must
// outlive the pass.
struct bilevel_pass {
  pdf_document* doc;
  std::optional<float> k;
  bilevel_coding* coding;
  const QString& entry;
  std::unordered_set<int> done;

  void hand_over(bilevel_work&& work) {
    if (coding != nullptr) {
      coding->add(doc, std::move(work));
    } else {
      do_bilevel_work(doc, work);
    }
  }

  // Stores `image` as a bitmap where it is one (or, with `k`, is made
  // one), then its soft mask where that is one, and leaves out a soft
  // mask that hides nothing. Returns whether every pixel of it is white.
  bool store(pdf_obj* image, float drawn, bool thresholded) {
    const int object = pdf::number(image);
    // Marked before its soft mask is followed, so masks that lead back to an image end here. The
    // answer false makes the caller keep a mask that was met before.
    if (!done.insert(object).second) {
      return false;
    }
    std::optional<image_bitmap> read = read_image_bitmap(image);
    // A 0 byte is eight white pixels. This has to be worked out before the rows are moved into the
    // work below.
    const bool white = read && std::all_of(read->bitmap.rows.begin(), read->bitmap.rows.end(),
                                           [](unsigned char b) { return b == 0; });
    // `thresholded` is passed as true only when `k` has a value, which makes reading *k valid. A
    // stencil (ImageMask) is left alone, as it has no grey samples to threshold.
    if (!read && thresholded && !mupdf_call([&](fz_context* ctx) {
          return pdf_dict_get_bool(ctx, image, PDF_NAME(ImageMask)) != 0;
        })) {
      bilevel_work work;
      work.object = object;
      work.entry = entry;
      work.k = *k;
      work.always = true;
      read_grey(doc, image, drawn, work);
      hand_over(std::move(work));
    } else if (read) {
      // A bitmap stored as well already (a TIFF's own G4) stays as it is.
      bilevel_work work;
      work.object = object;
      work.entry = entry;
      work.bitmap = std::move(read->bitmap);
      // With one_bit set, the new stream is used only where smaller: 5000 bytes against a stored
      // 5000 leave the old one in place.
      work.always = !read->one_bit;
      work.stored = stored_size(image);
      hand_over(std::move(work));
    }
    pdf_obj* const mask = pdf::get(image, PDF_NAME(SMask));
    // The mask is never thresholded, since that would turn its partial transparency into all or
    // nothing. An all-white mask is fully opaque, so the image looks the same without it.
    if (pdf::is_stream(mask) && store(mask, drawn, false)) {
      pdf::remove(image, PDF_NAME(SMask));
    }
    return white;
  }
};

}  // namespace

// Width and Height are not written, so the bitmap must have the image's own dimensions.
void put_bilevel(pdf_document* doc, pdf_obj* image, const bilevel_bitmap& bitmap,
                 const bilevel_stream& stream) {
  const buffer_owner data(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, stream.data.data(), stream.data.size());
  }));
  // The last argument says the data is coded already; MuPDF then leaves the filter keys to the
  // code below.
  mupdf_call([&](fz_context* ctx) { pdf_update_stream(ctx, doc, image, data.get(), 1); });
  pdf::put(image, PDF_NAME(ColorSpace), PDF_NAME(DeviceGray));
  pdf::put_int(image, PDF_NAME(BitsPerComponent), 1);
  // These describe the old samples: a Decode of [1 0] left here would show the bitmap inverted.
  // DecodeParms has to go before the switch, where G4 alone puts its own.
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
      // Without Columns a reader would assume rows of 1728 pixels.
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
  // RGB with alpha has n = 4, of which 4 - 1 - 0 = 3 are colours. CMYK gives 4 and so no bitmap,
  // and the caller gets null.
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
  // bitmap_image takes the resolution and the mask but no orientation, so it is copied here.
  made->orientation = image->orientation;
  return made;
}

// The rows are deflated as they are, without the PNG row filters of deflate_rows.
image_owner bitmap_image(const bilevel_bitmap& bitmap, int xres, int yres, fz_image* mask) {
  return stored_image(zlib_data(white_rows(bitmap), fast_flate), false, bitmap.width, bitmap.height,
                      fz_device_gray(mupdf_context()), 1, mask, xres, yres, false);
}

// Takes the pages from `first` up to but not including `end`, counted from 0. With `coding`,
// streams may still be outstanding on return, and its finish must run before the document is
// written.
void store_bilevel_pictures(pdf_document* doc, int first, int end, const QString& entry,
                            std::optional<float> sauvola_k, bilevel_coding* coding) {
  bilevel_pass pass{doc, sauvola_k, coding, entry, {}};
  for (int index = first; index < end; ++index) {
    pdf_obj* const page =
        mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, index); });
    // The page's width stands for the width each picture is drawn at, from which the threshold's
    // dpi is worked out.
    const fz_rect box = mupdf_call([&](fz_context* ctx) {
      return pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
    });
    pdf_obj* const objects = pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject));
    for (int i = 0, count = pdf::entries(objects); i < count; ++i) {
      pdf_obj* const object = pdf::value_at(objects, i);
      if (pdf::is_stream(object) &&
          pdf::is_name(pdf::get(object, PDF_NAME(Subtype)), PDF_NAME(Image))) {
        // A white picture stays, though its mask may go.
        static_cast<void>(pass.store(object, box.x1 - box.x0, sauvola_k.has_value()));
      }
    }
  }
}

}  // namespace quirefold
