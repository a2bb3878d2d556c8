#include "assembly/mupdf_layer.h"

#include "assembly/png_passthrough.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <utility>

namespace quirefold {

namespace {

// MuPDF prints its errors and warnings itself; the tool reports a failure
// once, in its own words with MuPDF's message, so those prints stay off.
void stay_quiet(void*, const char*) {}

constexpr float points_per_inch = 72.0f;

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// The whole file, read straight into a MuPDF buffer.
buffer_owner read_regular_file(const QString& entry) {
  const QFileInfo info(entry);
  if (info.isDir()) {
    fail(QStringLiteral("it is a folder, not an image or document"));
  }
  if (!info.exists()) {
    fail(QStringLiteral("it no longer exists"));
  }
  // A pipe or a device could block the window for good when read.
  if (!info.isFile()) {
    fail(QStringLiteral("it is not a regular file (a pipe, socket or device)"));
  }
  QFile file(entry);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("cannot open it: %1").arg(file.errorString()));
  }
  const auto size = static_cast<size_t>(std::max<qint64>(file.size(), 0));
  buffer_owner buffer(mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, size + 1); }));
  const qint64 got = file.read(reinterpret_cast<char*>(buffer->data), static_cast<qint64>(size));
  if (got < 0 || file.error() != QFileDevice::NoError) {
    fail(QStringLiteral("cannot read it: %1").arg(file.errorString()));
  }
  buffer->len = static_cast<size_t>(got);
  // It grew since it was measured: take the rest too.
  const QByteArray rest = file.readAll();
  if (!rest.isEmpty()) {
    mupdf_call([&](fz_context* ctx) {
      fz_append_data(ctx, buffer.get(), rest.constData(), static_cast<size_t>(rest.size()));
    });
  }
  return buffer;
}

int image_format(fz_buffer* file) {
  if (file->len < 8) {
    return FZ_IMAGE_UNKNOWN;
  }
  return mupdf_call([&](fz_context* ctx) { return fz_recognize_image_format(ctx, file->data); });
}

bool looks_like_pdf(fz_buffer* file) {
  // Readers accept a PDF header within the first kilobyte.
  const QByteArrayView head(file->data, static_cast<qsizetype>(std::min<size_t>(file->len, 1024)));
  return head.contains(QByteArrayView("%PDF-"));
}

bool is_single_image(fz_buffer* file, int format) {
  if (format == FZ_IMAGE_UNKNOWN) {
    return false;
  }
  // A TIFF may hold several pages: MuPDF's image document shows them all.
  return format != FZ_IMAGE_TIFF ||
         mupdf_call([&](fz_context* ctx) {
           return fz_load_tiff_subimage_count(ctx, file->data, file->len);
         }) <= 1;
}

// A PNG whose compressed pixels go into the PDF as they are, described to
// MuPDF as a Flate stream with the PNG predictor. The colour space and the
// resolution come from MuPDF's own reading of the file, so the page gets
// the same size as MuPDF's ordinary path gives it.
image_owner png_image(fz_buffer* file, const png_pixels& pixels) {
  const image_owner info(
      mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); }));
  buffer_owner zlib(
      mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, pixels.zlib_size + 1); }));
  for (const auto& part : pixels.zlib) {
    std::memcpy(zlib->data + zlib->len, part.data(), part.size());
    zlib->len += part.size();
  }
  fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_malloc_struct(ctx, fz_compressed_buffer); });
  compressed->params.type = FZ_IMAGE_FLATE;
  compressed->params.u.flate.columns = pixels.width;
  compressed->params.u.flate.colors = pixels.colors;
  compressed->params.u.flate.predictor = 15;  // PNG predictors, chosen per row
  compressed->params.u.flate.bpc = pixels.bits_per_component;
  compressed->buffer = zlib.release();
  int xres = 0;
  int yres = 0;
  fz_image_resolution(info.get(), &xres, &yres);
  // The image takes over `compressed`.
  return image_owner(mupdf_call([&](fz_context* ctx) {
    return fz_new_image_from_compressed_buffer(ctx, pixels.width, pixels.height,
                                               pixels.bits_per_component, info->colorspace, xres,
                                               yres, 0, 0, nullptr, nullptr, compressed, nullptr);
  }));
}

image_owner load_image(fz_buffer* file, int format) {
  if (format == FZ_IMAGE_PNG) {
    if (const auto pixels =
            png_passthrough(std::span<const unsigned char>(file->data, file->len))) {
      return png_image(file, *pixels);
    }
  }
  return image_owner(
      mupdf_call([&](fz_context* ctx) { return fz_new_image_from_buffer(ctx, file); }));
}

// Whether MuPDF puts the image into a PDF with its compressed data as it
// is: then it needs no round trip through a PDF of its own.
bool keeps_its_data(fz_image* image) {
  const fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* ctx) { return fz_compressed_image_buffer(ctx, image); });
  return compressed != nullptr &&
         (compressed->params.type == FZ_IMAGE_JPEG || compressed->params.type == FZ_IMAGE_FLATE);
}

fz_rect fit_page(fz_rect box, float& scale) {
  const float side = std::max(box.x1 - box.x0, box.y1 - box.y0);
  scale = side > max_page_side ? max_page_side / side : 1.0f;
  return fz_transform_rect(box, fz_scale(scale, scale));
}

// The page of an image: upright, sized by its resolution, as MuPDF's image
// documents show it, and scaled down to the largest page readers accept.
struct image_page {
  fz_rect box;
  fz_matrix placement;
};

image_page place_image(fz_image* image) {
  int xres = 0;
  int yres = 0;
  fz_image_resolution(image, &xres, &yres);
  const unsigned orientation =
      mupdf_call([&](fz_context* ctx) { return fz_image_orientation(ctx, image); });
  float w = static_cast<float>(image->w) * points_per_inch / static_cast<float>(xres);
  float h = static_cast<float>(image->h) * points_per_inch / static_cast<float>(yres);
  // Even orientations turn the image by a quarter.
  if (orientation != 0 && orientation % 2 == 0) {
    w = static_cast<float>(image->h) * points_per_inch / static_cast<float>(yres);
    h = static_cast<float>(image->w) * points_per_inch / static_cast<float>(xres);
  }
  float scale = 1.0f;
  const fz_rect box = fit_page(fz_make_rect(0, 0, w, h), scale);
  const fz_matrix upright =
      mupdf_call([&](fz_context* ctx) { return fz_image_orientation_matrix(ctx, image); });
  return {box, fz_concat(fz_post_scale(upright, w, h), fz_scale(scale, scale))};
}

void draw_image(fz_device* device, fz_image* image, const image_page& page) {
  mupdf_call([&](fz_context* ctx) {
    fz_fill_image(ctx, device, image, page.placement, 1.0f, fz_default_color_params);
  });
}

void write_image_page(fz_document_writer* writer, fz_image* image) {
  const image_page page = place_image(image);
  fz_device* device =
      mupdf_call([&](fz_context* ctx) { return fz_begin_page(ctx, writer, page.box); });
  draw_image(device, image, page);
  mupdf_call([&](fz_context* ctx) { fz_end_page(ctx, writer); });
}

// Adds the image's page to `doc` directly, as the PDF writer would make it.
void add_image_page(pdf_document* doc, fz_image* image) {
  const image_page page = place_image(image);
  pdf_obj* resources_out = nullptr;
  fz_buffer* contents_out = nullptr;
  const device_owner device(mupdf_call([&](fz_context* ctx) {
    return pdf_page_write(ctx, doc, page.box, &resources_out, &contents_out);
  }));
  const obj_owner resources(resources_out);
  const buffer_owner contents(contents_out);
  draw_image(device.get(), image, page);
  mupdf_call([&](fz_context* ctx) { fz_close_device(ctx, device.get()); });
  const obj_owner page_object(mupdf_call([&](fz_context* ctx) {
    return pdf_add_page(ctx, doc, page.box, 0, resources.get(), contents.get());
  }));
  mupdf_call([&](fz_context* ctx) { pdf_insert_page(ctx, doc, -1, page_object.get()); });
}

document_owner open_document(fz_buffer* file, const QByteArray& magic) {
  if (!mupdf_call([&](fz_context* ctx) { return fz_recognize_document(ctx, magic.constData()); })) {
    fail(QStringLiteral("it is neither an image nor a document kind that MuPDF reads"));
  }
  const stream_owner stream(mupdf_call([&](fz_context* ctx) { return fz_open_buffer(ctx, file); }));
  document_owner document(mupdf_call([&](fz_context* ctx) {
    return fz_open_document_with_stream(ctx, magic.constData(), stream.get());
  }));
  if (mupdf_call([&](fz_context* ctx) { return fz_needs_password(ctx, document.get()); })) {
    fail(QStringLiteral("it is protected by a password"));
  }
  return document;
}

void write_document_pages(fz_document_writer* writer, fz_document* document) {
  const int count = mupdf_call([&](fz_context* ctx) { return fz_count_pages(ctx, document); });
  for (int number = 0; number < count; ++number) {
    const page_owner page(
        mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, document, number); }));
    const fz_rect bounds =
        mupdf_call([&](fz_context* ctx) { return fz_bound_page(ctx, page.get()); });
    float scale = 1.0f;
    const fz_rect box = fit_page(bounds, scale);
    fz_device* device =
        mupdf_call([&](fz_context* ctx) { return fz_begin_page(ctx, writer, box); });
    mupdf_call([&](fz_context* ctx) {
      fz_run_page(ctx, page.get(), device, fz_scale(scale, scale), nullptr);
    });
    mupdf_call([&](fz_context* ctx) { fz_end_page(ctx, writer); });
  }
}

// Converts what `draw` writes into a complete PDF held in memory.
template <typename Draw>
buffer_owner to_pdf_bytes(size_t size_hint, Draw&& draw) {
  buffer_owner bytes(
      mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, size_hint + 4096); }));
  fz_output* output =
      mupdf_call([&](fz_context* ctx) { return fz_new_output_with_buffer(ctx, bytes.get()); });
  // The writer owns `output` from here on, even when it fails to start.
  // "compress" deflates decoded images and page contents.
  const writer_owner writer(mupdf_call(
      [&](fz_context* ctx) { return fz_new_pdf_writer_with_output(ctx, output, "compress"); }));
  draw(writer.get());
  mupdf_call([&](fz_context* ctx) { fz_close_document_writer(ctx, writer.get()); });
  return bytes;
}

void append_pdf_bytes(pdf_document* doc, fz_buffer* pdfbytes) {
  const pdf_owner imgpdf = open_pdf_bytes(pdfbytes);
  append_pages(doc, imgpdf.get());
}

void add_entry(pdf_document* doc, const QString& entry) {
  const buffer_owner file = read_regular_file(entry);
  const int format = image_format(file.get());
  if (is_single_image(file.get(), format)) {
    const image_owner image = load_image(file.get(), format);
    if (keeps_its_data(image.get())) {
      add_image_page(doc, image.get());
    } else {
      const buffer_owner pdfbytes = to_pdf_bytes(
          file->len, [&](fz_document_writer* writer) { write_image_page(writer, image.get()); });
      append_pdf_bytes(doc, pdfbytes.get());
    }
    return;
  }
  // The name's extension decides for kinds whose content MuPDF does not
  // recognise by itself (XPS, EPUB, CBZ, ...).
  const QByteArray magic = looks_like_pdf(file.get())   ? QByteArrayLiteral("application/pdf")
                           : format != FZ_IMAGE_UNKNOWN ? QByteArrayLiteral("image/tiff")
                                                        : QFileInfo(entry).fileName().toUtf8();
  const document_owner imgdoc = open_document(file.get(), magic);
  const buffer_owner pdfbytes = to_pdf_bytes(
      file->len, [&](fz_document_writer* writer) { write_document_pages(writer, imgdoc.get()); });
  append_pdf_bytes(doc, pdfbytes.get());
}

struct save_target {
  QSaveFile* file;
  QString failure;  // why a write failed
};

// MuPDF's output calls this for each block. A short write is not an error
// by itself: the rest is written again, and a write that fails then stops
// the save at once with the system's reason.
void write_to_save_file(fz_context* ctx, void* state, const void* data, size_t size) {
  auto* target = static_cast<save_target*>(state);
  const char* rest = static_cast<const char*>(data);
  auto left = static_cast<qint64>(size);
  while (left > 0) {
    const qint64 written = target->file->write(rest, left);
    if (written <= 0) {
      target->failure = target->file->error() != QFileDevice::NoError
                            ? target->file->errorString()
                            : QStringLiteral("the system took no more bytes");
      fz_throw(ctx, FZ_ERROR_GENERIC, "write failed");
    }
    rest += written;
    left -= written;
  }
}

// Where the next byte goes; the PDF writer records object offsets with it.
int64_t tell_save_file(fz_context*, void* state) {
  return static_cast<save_target*>(state)->file->pos();
}

}  // namespace

fz_context* mupdf_context() {
  static fz_context* const context = [] {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
      throw std::runtime_error("cannot start MuPDF: out of memory");
    }
    fz_set_error_callback(ctx, stay_quiet, nullptr);
    fz_set_warning_callback(ctx, stay_quiet, nullptr);
    mupdf_call_on(ctx, [](fz_context* c) { fz_register_document_handlers(c); });
    return ctx;
  }();
  return context;
}

pdf_owner new_pdf_document() {
  return pdf_owner(mupdf_call([](fz_context* ctx) { return pdf_create_document(ctx); }));
}

pdf_owner open_pdf_bytes(fz_buffer* bytes) {
  const stream_owner stream(
      mupdf_call([&](fz_context* ctx) { return fz_open_buffer(ctx, bytes); }));
  return pdf_owner(mupdf_call(
      [&](fz_context* ctx) { return pdf_open_document_with_stream(ctx, stream.get()); }));
}

void append_pages(pdf_document* doc, pdf_document* source) {
  const int count = mupdf_call([&](fz_context* ctx) { return pdf_count_pages(ctx, source); });
  // One map per source document: it copies resources shared by several
  // pages once.
  const graft_map_owner map(
      mupdf_call([&](fz_context* ctx) { return pdf_new_graft_map(ctx, doc); }));
  for (int number = 0; number < count; ++number) {
    mupdf_call([&](fz_context* ctx) { pdf_graft_mapped_page(ctx, map.get(), -1, source, number); });
  }
}

void append_entry(pdf_document* doc, const QString& entry) {
  try {
    add_entry(doc, entry);
  } catch (const std::exception& failure) {
    fail(QStringLiteral("entry \"%1\": %2").arg(entry, QString::fromStdString(failure.what())));
  }
}

void save_pdf_replacing(pdf_document* doc, const QString& path) {
  const QString shown = QDir::toNativeSeparators(path);
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  // MuPDF's output buffers already; unbuffered, a failed write reports the
  // system's reason at once.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    fail(QStringLiteral("cannot write \"%1\": %2").arg(shown, file.errorString()));
  }
  save_target target{&file, {}};
  try {
    const output_owner output(mupdf_call([&](fz_context* ctx) {
      return fz_new_output(ctx, 1 << 16, &target, write_to_save_file, nullptr, nullptr);
    }));
    output->tell = tell_save_file;
    mupdf_call([&](fz_context* ctx) {
      pdf_write_document(ctx, doc, output.get(), &pdf_default_write_options);
    });
    mupdf_call([&](fz_context* ctx) { fz_close_output(ctx, output.get()); });
  } catch (const mupdf_error& failure) {
    const QString reason =
        target.failure.isEmpty() ? QString::fromStdString(failure.what()) : target.failure;
    fail(QStringLiteral("cannot write \"%1\": %2").arg(shown, reason));
  }
  if (!file.commit()) {
    fail(QStringLiteral("cannot write \"%1\": %2").arg(shown, file.errorString()));
  }
}

}  // namespace quirefold
