#include "assembly/kinds/image_bitmap.h"

#include "assembly/pdf/pdf_objects.h"

#include <algorithm>
#include <vector>

namespace quirefold {

namespace {

// How an image's samples give its colours, as far as telling black from
// white needs.
struct sample_form {
  int width = 0;
  int height = 0;
  int components = 1;  // samples a pixel
  int bits = 8;
  bool inverted = false;  // a /Decode of [1 0] for each component
  // Of an indexed image: `base` bytes an entry, the colours of its base
  // space; empty for any other.
  std::vector<unsigned char> palette;
  int base = 1;
};

// Components of a grey or RGB colour space; 0 for any other.
int components_of(pdf_obj* space) {
  space = pdf::resolved(space);
  if (pdf::is_name(space, PDF_NAME(DeviceGray)) || pdf::is_name(space, PDF_NAME(G))) {
    return 1;
  }
  if (pdf::is_name(space, PDF_NAME(DeviceRGB)) || pdf::is_name(space, PDF_NAME(RGB))) {
    return 3;
  }
  if (!pdf::is_array(space)) {
    return 0;
  }
  pdf_obj* const family = pdf::at(space, 0);
  if (pdf::is_name(family, PDF_NAME(CalGray))) {
    return 1;
  }
  if (pdf::is_name(family, PDF_NAME(CalRGB))) {
    return 3;
  }
  if (pdf::is_name(family, PDF_NAME(ICCBased))) {
    const int n = pdf::get_int(pdf::at(space, 1), PDF_NAME(N));
    return n == 1 || n == 3 ? n : 0;
  }
  return 0;
}

std::vector<unsigned char> lookup_bytes(pdf_obj* lookup) {
  lookup = pdf::resolved(lookup);
  if (pdf::is_stream(lookup)) {
    const buffer_owner bytes(
        mupdf_call([&](fz_context* ctx) { return pdf_load_stream(ctx, lookup); }));
    return {bytes->data, bytes->data + bytes->len};
  }
  const auto* const data = reinterpret_cast<const unsigned char*>(
      mupdf_call([&](fz_context* ctx) { return pdf_to_str_buf(ctx, lookup); }));
  const size_t size = mupdf_call([&](fz_context* ctx) { return pdf_to_str_len(ctx, lookup); });
  return {data, data + size};
}

// Whether the /Decode array holds only the pairs [low high]; true where
// there is none.
bool decodes_as(pdf_obj* decode, float low, float high) {
  for (int i = 0, count = pdf::length(decode); i < count; i += 2) {
    const float a = mupdf_call([&](fz_context* ctx) { return pdf_array_get_real(ctx, decode, i); });
    const float b =
        mupdf_call([&](fz_context* ctx) { return pdf_array_get_real(ctx, decode, i + 1); });
    if (a != low || b != high) {
      return false;
    }
  }
  return true;
}

// The form of an image whose pixels could all be black or white; none for
// one that is lossily coded (what looks black and white there is not), a
// stencil mask, masked by a key of its samples or a mask of its own, or in
// a space other than grey, RGB or a palette of them.
std::optional<sample_form> form_of(pdf_obj* image) {
  pdf_obj* const filter = pdf::get(image, PDF_NAME(Filter));
  if (pdf::is_array(filter) || pdf::is_name(filter, PDF_NAME(DCTDecode)) ||
      pdf::is_name(filter, PDF_NAME(JPXDecode)) || pdf::is_name(filter, PDF_NAME(JBIG2Decode)) ||
      mupdf_call([&](fz_context* ctx) {
        return pdf_dict_get_bool(ctx, image, PDF_NAME(ImageMask)) != 0;
      }) ||
      pdf::get(image, PDF_NAME(Matte)) != nullptr || pdf::get(image, PDF_NAME(Mask)) != nullptr) {
    return std::nullopt;
  }
  sample_form form;
  form.width = pdf::get_int(image, PDF_NAME(Width));
  form.height = pdf::get_int(image, PDF_NAME(Height));
  form.bits = pdf::get_int(image, PDF_NAME(BitsPerComponent));
  if (form.width <= 0 || form.height <= 0 ||
      (form.bits != 1 && form.bits != 2 && form.bits != 4 && form.bits != 8)) {
    return std::nullopt;
  }
  pdf_obj* const space = pdf::resolved(pdf::get(image, PDF_NAME(ColorSpace)));
  pdf_obj* const decode = pdf::get(image, PDF_NAME(Decode));
  if (pdf::is_array(space) && pdf::is_name(pdf::at(space, 0), PDF_NAME(Indexed))) {
    form.base = components_of(pdf::at(space, 1));
    const int entries = pdf::to_int(pdf::at(space, 2)) + 1;
    form.palette = lookup_bytes(pdf::at(space, 3));
    if (form.base == 0 || entries <= 0 || form.palette.size() < size_t(entries) * form.base ||
        !decodes_as(decode, 0, static_cast<float>((1 << form.bits) - 1))) {
      return std::nullopt;
    }
    form.palette.resize(size_t(entries) * form.base);
    return form;
  }
  form.components = components_of(space);
  if (form.components == 0) {
    return std::nullopt;
  }
  form.inverted = pdf::length(decode) > 0 && decodes_as(decode, 1, 0);
  if (!form.inverted && !decodes_as(decode, 0, 1)) {
    return std::nullopt;
  }
  return form;
}

// Reads `size` decoded bytes into `to`; false where the stream ends first.
bool read_fully(fz_stream* stream, unsigned char* to, size_t size) {
  while (size > 0) {
    const size_t got = mupdf_call([&](fz_context* ctx) { return fz_read(ctx, stream, to, size); });
    if (got == 0) {
      return false;
    }
    to += got;
    size -= got;
  }
  return true;
}

// The shade each sample value of a one-component image shows.
std::vector<shade> sample_shades(const sample_form& form) {
  std::vector<shade> shades;
  if (!form.palette.empty()) {
    for (size_t at = 0; at + form.base <= form.palette.size(); at += form.base) {
      shades.push_back(shade_of(&form.palette[at], form.base));
    }
  } else if (form.components == 1) {
    const int max = (1 << form.bits) - 1;
    for (int value = 0; value <= max; ++value) {
      const int shown = form.inverted ? max - value : value;
      shades.push_back(shown == 0 ? shade::black : shown == max ? shade::white : shade::other);
    }
  }
  shades.resize(size_t{1} << form.bits, shade::other);
  return shades;
}

// One row of samples as the bitmap's row `to` (all white so far); false
// at a pixel that is neither black nor white.
bool bitmap_row(const sample_form& form, const std::vector<shade>& shades,
                const std::vector<unsigned char>& row, unsigned char* to, size_t stride) {
  if (form.components == 1 && form.bits == 1) {
    // Whole bytes at once. A value that is neither black nor white may
    // not be there at all (its padding bits taken for pixels: a rare
    // picture left as it is).
    if (shades[0] == shade::other && shades[1] == shade::other) {
      return false;
    }
    if (shades[0] == shade::other || shades[1] == shade::other) {
      const unsigned char only = shades[0] == shade::other ? 0xff : 0x00;
      if (std::any_of(row.begin(), row.begin() + static_cast<ptrdiff_t>(stride),
                      [&](unsigned char b) { return b != only; })) {
        return false;
      }
    }
    const unsigned char black_of_1 = shades[1] == shade::black ? 0xff : 0x00;
    const unsigned char black_of_0 = shades[0] == shade::black ? 0xff : 0x00;
    for (size_t b = 0; b < stride; ++b) {
      to[b] = static_cast<unsigned char>((row[b] & black_of_1) | (~row[b] & black_of_0));
    }
    if (form.width % 8 != 0) {
      to[stride - 1] &= static_cast<unsigned char>(0xff << (8 - form.width % 8));
    }
    return true;
  }
  const int max = (1 << form.bits) - 1;
  for (int x = 0; x < form.width; ++x) {
    shade seen = shade::other;
    if (form.components == 1) {
      const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(form.bits);
      seen = shades[(row[bit / 8] >> (8 - form.bits - bit % 8)) & max];
    } else if (form.bits == 8) {
      seen = shade_of(&row[static_cast<size_t>(x) * 3], 3);
      if (form.inverted && seen != shade::other) {
        seen = seen == shade::black ? shade::white : shade::black;
      }
    }
    if (seen == shade::other) {
      return false;
    }
    if (seen == shade::black) {
      to[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return true;
}

// The image as a bitmap where every pixel of it is black or white; none
// where one is not (read no further than that pixel's row) or its data
// end early, which the checks of its kind report.
std::optional<bilevel_bitmap> bitmap_of(pdf_obj* image, const sample_form& form) {
  const std::vector<shade> shades = sample_shades(form);
  bilevel_bitmap bitmap{form.width, form.height, {}};
  const size_t stride = bitmap.stride();
  bitmap.rows.assign(stride * static_cast<size_t>(form.height), 0);
  const size_t row_bytes = (static_cast<size_t>(form.width) * form.components * form.bits + 7) / 8;
  std::vector<unsigned char> row(row_bytes);
  try {
    const stream_owner stream(
        mupdf_call([&](fz_context* ctx) { return pdf_open_stream(ctx, image); }));
    for (int y = 0; y < form.height; ++y) {
      if (!read_fully(stream.get(), row.data(), row_bytes) ||
          !bitmap_row(form, shades, row, &bitmap.rows[static_cast<size_t>(y) * stride], stride)) {
        return std::nullopt;
      }
    }
  } catch (const mupdf_error&) {
    return std::nullopt;
  }
  return bitmap;
}

}  // namespace

shade shade_of(const unsigned char* colour, int count) {
  const bool black = std::all_of(colour, colour + count, [](unsigned char c) { return c == 0; });
  const bool white = std::all_of(colour, colour + count, [](unsigned char c) { return c == 255; });
  return black ? shade::black : white ? shade::white : shade::other;
}

std::optional<bilevel_bitmap> samples_bitmap(const decoded_samples& samples) {
  bilevel_bitmap bitmap{samples.width, samples.height, {}};
  const size_t stride = bitmap.stride();
  bitmap.rows.assign(stride * static_cast<size_t>(samples.height), 0);
  for (int y = 0; y < samples.height; ++y) {
    const unsigned char* pixel = samples.data + static_cast<size_t>(y) * samples.stride;
    unsigned char* const to = &bitmap.rows[static_cast<size_t>(y) * stride];
    for (int x = 0; x < samples.width; ++x, pixel += samples.step) {
      const shade seen = shade_of(pixel, samples.colours);
      if (seen == shade::other || (samples.alpha && pixel[samples.step - 1] != 255)) {
        return std::nullopt;
      }
      if (seen == shade::black) {
        to[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
    }
  }
  return bitmap;
}

std::optional<image_bitmap> read_image_bitmap(pdf_obj* image) {
  const std::optional<sample_form> form = form_of(image);
  if (!form) {
    return std::nullopt;
  }
  std::optional<bilevel_bitmap> bitmap = bitmap_of(image, *form);
  if (!bitmap) {
    return std::nullopt;
  }
  return image_bitmap{std::move(*bitmap),
                      form->bits == 1 && form->components == 1 && form->palette.empty()};
}

}  // namespace quirefold
