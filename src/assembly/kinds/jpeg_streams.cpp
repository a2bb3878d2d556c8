/*
 * Walks the objects of a PDF and rewrites image dictionaries in place so that JPEG data reads
 * correctly. The plan drawn from the data's frame header decides between leaving the stream alone,
 * adding a Decode array, and swapping the stream for deflated pixels. A failure thrown midway
 * leaves the images already visited changed.
 */
#include "assembly/kinds/jpeg_streams.h"

#include "assembly/kinds/decoded_pixels.h"
#include "assembly/readers/jpeg_markers.h"

#include <QCoreApplication>
#include <span>
#include <vector>

namespace quirefold {

namespace {

bool is_image(pdf_obj* dict) {
  return mupdf_call([&](fz_context* ctx) {
    return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Image)) != 0;
  });
}

// The filter may be a plain name or an array of one, as in [/DCTDecode]. A longer chain such as
// [/FlateDecode /DCTDecode] does not count, since its raw bytes are not yet JPEG data.
bool is_jpeg_image(pdf_obj* dict) {
  return mupdf_call([&](fz_context* ctx) {
    pdf_obj* filter = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
    if (pdf_is_array(ctx, filter) && pdf_array_len(ctx, filter) == 1) {
      filter = pdf_array_get(ctx, filter, 0);
    }
    return pdf_name_eq(ctx, filter, PDF_NAME(DCTDecode)) != 0;
  });
}

// Four pairs of 1 0, one for each CMYK component: a sample of 0 then reads as 1 and one of 255 as
// 0.
void put_inverted_decode(pdf_obj* dict) {
  pdf_obj* decode = mupdf_call(
      [&](fz_context* ctx) { return pdf_dict_put_array(ctx, dict, PDF_NAME(Decode), 8); });
  for (int n = 0; n < 8; ++n) {
    mupdf_call([&](fz_context* ctx) { pdf_array_push_real(ctx, decode, n % 2 == 0 ? 1.0 : 0.0); });
  }
}

// Replaces the image's JPEG data with its decoded pixels, deflated.
void store_decoded(pdf_document* pdf, pdf_obj* dict, const jpeg_plan& plan) {
  // Declared outside the try block because the pixels are still needed once the loaded image is
  // released.
  plain_pixels plain;
  try {
    const image_owner image(
        mupdf_call([&](fz_context* ctx) { return pdf_load_image(ctx, pdf, dict); }));
    plain = decode_plain(image.get());
  } catch (const mupdf_error& failure) {
    fail_undecodable(plan, failure);
  }
  fz_context* ctx = mupdf_context();
  const enum fz_colorspace_type type = fz_colorspace_type(ctx, plain.colorspace);
  pdf_obj* space = type == FZ_COLORSPACE_RGB    ? PDF_NAME(DeviceRGB)
                   : type == FZ_COLORSPACE_CMYK ? PDF_NAME(DeviceCMYK)
                                                : PDF_NAME(DeviceGray);
  const buffer_owner zlib = deflated(plain.colour);
  // DecodeParms belonged to the old filter, so it goes with it. The final 1 tells MuPDF that the
  // bytes are already compressed, so it keeps the Filter set here.
  mupdf_call([&](fz_context* c) {
    pdf_dict_put(c, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    pdf_dict_del(c, dict, PDF_NAME(DecodeParms));
    pdf_dict_del(c, dict, PDF_NAME(Decode));
    pdf_dict_put_int(c, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(c, dict, PDF_NAME(ColorSpace), space);
    pdf_update_stream(c, pdf, dict, zlib.get(), 1);
  });
}

}  // namespace

jpeg_plan plan_jpeg(std::span<const unsigned char> data) {
  const auto header = read_jpeg_header(data);
  if (!header) {
    fail(QCoreApplication::translate(
        "image", "damaged JPEG image: its markers end before its frame header"));
  }
  return {has_inverted_samples(*header), !readers_decode(*header), jpeg_coding_name(*header)};
}

void fail_undecodable(const jpeg_plan& plan, const mupdf_error& failure) {
  fail(QCoreApplication::translate(
           "jpeg", "%1 data, which PDF readers do not show and MuPDF cannot decode (%2)")
           .arg(plan.coding, QString::fromStdString(failure.what())));
}

void mend_jpeg_images(pdf_document* pdf, bool from_image_files) {
  const int count = mupdf_call([&](fz_context* ctx) { return pdf_xref_len(ctx, pdf); });
  // Object 0 heads the free list and is never a stream.
  for (int num = 1; num < count; ++num) {
    if (!mupdf_call([&](fz_context* ctx) { return pdf_obj_num_is_stream(ctx, pdf, num); })) {
      continue;
    }
    // Edits through this reference reach the object itself.
    const obj_owner dict(
        mupdf_call([&](fz_context* ctx) { return pdf_new_indirect(ctx, pdf, num, 0); }));
    if (!is_image(dict.get())) {
      continue;
    }
    // MuPDF 1.21's writer can make an image of no width from a vector
    // drawing thinner than a pixel; no reader draws it.
    const bool empty = mupdf_call([&](fz_context* ctx) {
      return pdf_dict_get_int(ctx, dict.get(), PDF_NAME(Width)) <= 0 ||
             pdf_dict_get_int(ctx, dict.get(), PDF_NAME(Height)) <= 0;
    });
    if (empty) {
      fail(QCoreApplication::translate(
          "document", "it holds an image of no width or height, which readers cannot draw"));
    }
    if (!is_jpeg_image(dict.get())) {
      continue;
    }
    // Raw, with the filter not undone, because the markers are read from the JPEG bytes
    // themselves.
    const buffer_owner data(
        mupdf_call([&](fz_context* ctx) { return pdf_load_raw_stream_number(ctx, pdf, num); }));
    const std::span<const unsigned char> bytes(data->data, data->len);
    // A PDF's damaged JPEG data is carried as it is: readers draw what it
    // holds, or the page without it, as they do the source's.
    if (!from_image_files && !read_jpeg_header(bytes)) {
      continue;
    }
    const jpeg_plan plan = plan_jpeg(bytes);
    const bool has_decode = mupdf_call([&](fz_context* ctx) {
      return pdf_dict_get(ctx, dict.get(), PDF_NAME(Decode)) != nullptr;
    });
    // An existing Decode array is kept. This comes before the decoding, which loads the image
    // through the same dictionary and then drops the array.
    if (from_image_files && plan.inverted && !has_decode) {
      put_inverted_decode(dict.get());
    }
    if (plan.decode) {
      store_decoded(pdf, dict.get(), plan);
    }
  }
}

}  // namespace quirefold
