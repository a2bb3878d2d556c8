#include "assembly/readers/png_reader.h"

#include "assembly/pdf/mupdf_layer.h"

#include <png.h>

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace quirefold {

namespace {

// What libpng reads from, and where its last error is kept. libpng reports
// an error by a longjmp: the functions that call it below hold nothing
// with a destructor, and the message is copied out before the jump.
struct png_source {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  char message[256] = {};
};

void read_from_source(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<png_source*>(png_get_io_ptr(png));
  if (count > source->size - source->at) {
    png_error(png, "the file ends before its pixel data");
  }
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

void on_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<png_source*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are about ancillary chunks that libpng skips; the pixels are
// what matters here.
void on_warning(png_structp, png_const_charp) {}

struct png_layout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
  png_size_t row_bytes = 0;
};

// Reads up to the pixel data and asks for 16-bit samples with the
// transparent colour, if any, as alpha, and Adam7's passes put together.
bool read_layout(png_structp png, png_infop info, png_layout* layout) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  // The pixel limit is the caller's; libpng's own stops at a million rows.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->channels = png_get_channels(png, info);
  layout->row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool read_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_read_image(png, rows);
  return true;
}

struct read_struct_drop {
  png_structp png;
  png_infop info;
  ~read_struct_drop() { png_destroy_read_struct(&png, &info, nullptr); }
};

// `reason` is marked for translation where it is written.
[[noreturn]] void damaged(const char* reason) {
  fail(QCoreApplication::translate("png", "damaged PNG image: %1")
           .arg(QCoreApplication::translate("png", reason)));
}

// What libpng said, in its own words, as MuPDF's are given.
[[noreturn]] void damaged_as_libpng_says(const char* message) {
  fail(QCoreApplication::translate("png", "damaged PNG image (libpng: %1)")
           .arg(QString::fromUtf8(message)));
}

}  // namespace

bool is_sixteen_bit_png(std::span<const unsigned char> file) {
  // Signature (8), IHDR's length and type (8), width and height (8).
  return file.size() > 24 && file[24] == 16;
}

png16_image decode_png16(std::span<const unsigned char> file) {
  png_source source;
  source.data = file.data();
  source.size = file.size();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const read_struct_drop drop{png, info};
  if (info == nullptr) {
    throw std::bad_alloc();
  }
  png_set_read_fn(png, &source, read_from_source);
  png_layout layout;
  if (!read_layout(png, info, &layout)) {
    damaged_as_libpng_says(source.message);
  }
  const bool has_alpha = layout.channels == 2 || layout.channels == 4;
  const int colours = has_alpha ? layout.channels - 1 : layout.channels;
  if (png_get_bit_depth(png, info) != 16 || (colours != 1 && colours != 3) ||
      layout.row_bytes != std::size_t{layout.width} * std::size_t(layout.channels) * 2) {
    damaged(QT_TRANSLATE_NOOP("png", "it is not a 16-bit grey or RGB image"));
  }
  std::vector<unsigned char> samples(layout.row_bytes * layout.height);
  std::vector<png_bytep> rows(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) {
    rows[y] = samples.data() + std::size_t{y} * layout.row_bytes;
  }
  if (!read_rows(png, rows.data())) {
    damaged_as_libpng_says(source.message);
  }
  png16_image image;
  image.width = static_cast<int>(layout.width);
  image.height = static_cast<int>(layout.height);
  image.colours = colours;
  if (has_alpha) {
    // Alpha moves out to its own samples and colour closes up in place,
    // so that no second copy of the colour is ever held.
    const std::size_t pixels = std::size_t{layout.width} * layout.height;
    const std::size_t colour_bytes = std::size_t(colours) * 2;
    image.alpha.resize(pixels * 2);
    unsigned char* to = samples.data();
    const unsigned char* from = samples.data();
    for (std::size_t p = 0; p < pixels; ++p) {
      std::memmove(to, from, colour_bytes);
      to += colour_bytes;
      from += colour_bytes;
      image.alpha[2 * p] = from[0];
      image.alpha[2 * p + 1] = from[1];
      from += 2;
    }
    samples.resize(pixels * colour_bytes);
  }
  image.colour = std::move(samples);
  return image;
}

}  // namespace quirefold
