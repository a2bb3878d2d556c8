/*
 * Brings an entry's bytes into a MuPDF buffer, then tells what they hold. Reading maps the file
 * when the caller passes a list to keep the mapping in, and falls back to a plain read when
 * mapping fails. A mapped buffer borrows its bytes, so that list must outlive it unless an owned
 * copy is taken. The image format found from the bytes then selects the MuPDF functions that count
 * and load the images.
 */
#include "assembly/kinds/entry_file.h"

#include "assembly/base/system_reasons.h"
#include "platform/system_error.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quirefold {

buffer_owner read_regular_file(const QString& entry, mapped_files* keep) {
  const QFileInfo info(entry);
  if (info.isDir()) {
    fail(QCoreApplication::translate("entry", "it is a folder, not an image or document"));
  }
  if (!info.exists()) {
    fail(QCoreApplication::translate("entry", "it no longer exists"));
  }
  // A pipe or a device could block the window for good when read.
  if (!info.isFile()) {
    fail(QCoreApplication::translate("entry",
                                     "it is not a regular file (a pipe, socket or device)"));
  }
  // Nothing MuPDF could say of no bytes would tell the user more.
  if (info.size() == 0) {
    fail(QCoreApplication::translate(
        "entry", "the file is empty (0 bytes): perhaps a copy or download that did not finish"));
  }
  auto mapped = std::make_unique<QFile>(entry);
  QFile& file = *mapped;
  clear_system_error();
  if (!file.open(QIODevice::ReadOnly)) {
    fail(QCoreApplication::translate("entry", "cannot open it: %1").arg(file_reason(file)));
  }
  // Measured again on the open file, which may have changed since the check above; at 0 the
  // mapping is skipped.
  const auto size = static_cast<size_t>(std::max<qint64>(file.size(), 0));
  if (keep != nullptr && size > 0) {
    if (const uchar* data = file.map(0, file.size())) {
      buffer_owner buffer(mupdf_call(
          [&](fz_context* ctx) { return fz_new_buffer_from_shared_data(ctx, data, size); }));
      // Destroying a QFile unmaps its data, so the object moves into `keep` together with the
      // pointer the buffer borrows.
      keep->push_back({std::move(mapped), data, size});
      return buffer;
    }
  }
  buffer_owner buffer(mupdf_call([&](fz_context* ctx) { return fz_new_buffer(ctx, size + 1); }));
  clear_system_error();
  const qint64 got = file.read(reinterpret_cast<char*>(buffer->data), static_cast<qint64>(size));
  if (got < 0 || file.error() != QFileDevice::NoError) {
    fail(QCoreApplication::translate("entry", "cannot read it: %1").arg(file_reason(file)));
  }
  // A new buffer has capacity but length 0. Taking the length from the read covers a file that
  // shrank: 100 bytes measured and 80 read give 80.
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

buffer_owner owned_copy(buffer_owner file) {
  if (file->shared == 0) {
    return file;
  }
  return buffer_owner(mupdf_call(
      [&](fz_context* ctx) { return fz_new_buffer_from_copied_data(ctx, file->data, file->len); }));
}

int image_format(fz_buffer* file) {
  // MuPDF's check gets no length and looks at the first 8 bytes, so a shorter file must not reach
  // it.
  if (file->len < 8) {
    return FZ_IMAGE_UNKNOWN;
  }
  return mupdf_call([&](fz_context* ctx) { return fz_recognize_image_format(ctx, file->data); });
}

bool looks_like_pdf(fz_buffer* file) {
  // Readers accept a PDF header within the first kilobyte.
  const QByteArrayView head(file->data, static_cast<qsizetype>(std::min<size_t>(file->len, 1024)));
  // The whole marker must lie in those 1024 bytes: starting at offset 1019 it is found, at 1020 it
  // is not.
  return head.contains(QByteArrayView("%PDF-"));
}

namespace {

// The kinds that may hold several images, which MuPDF's image document
// shows one a page, and how MuPDF counts and reads them.
struct several_images {
  int (*count)(fz_context*, const unsigned char*, size_t);
  fz_pixmap* (*load)(fz_context*, const unsigned char*, size_t, int);
};

several_images several_images_of(int format) {
  switch (format) {
    case FZ_IMAGE_TIFF:
      return {fz_load_tiff_subimage_count, fz_load_tiff_subimage};
    case FZ_IMAGE_PNM:
      return {fz_load_pnm_subimage_count, fz_load_pnm_subimage};
    case FZ_IMAGE_JBIG2:
      return {fz_load_jbig2_subimage_count, fz_load_jbig2_subimage};
    case FZ_IMAGE_BMP:
      return {fz_load_bmp_subimage_count, fz_load_bmp_subimage};
    default:
      // Null in both fields stands for a format treated as one image; the callers test for it
      // before calling.
      return {nullptr, nullptr};
  }
}

}  // namespace

bool is_single_image(fz_buffer* file, int format) {
  // Tested first because `image_count` answers 1 for an unknown format too.
  if (format == FZ_IMAGE_UNKNOWN) {
    return false;
  }
  return image_count(file, format) <= 1;
}

int image_count(fz_buffer* file, int format) {
  const several_images kind = several_images_of(format);
  if (kind.count == nullptr) {
    return 1;
  }
  return mupdf_call([&](fz_context* ctx) { return kind.count(ctx, file->data, file->len); });
}

image_owner load_image(fz_buffer* file, int format, int index) {
  const several_images kind = several_images_of(format);
  if (kind.load == nullptr) {
    // `index` plays no part here, as `image_count` gives 1 for these formats.
    return new_image(file);
  }
  // Files of the listed formats are decoded to pixels even when they hold a single image. The new
  // image keeps its own reference to the pixmap, so this one can be dropped on return.
  const pixmap_owner pixels(
      mupdf_call([&](fz_context* ctx) { return kind.load(ctx, file->data, file->len, index); }));
  return image_owner(mupdf_call(
      [&](fz_context* ctx) { return fz_new_image_from_pixmap(ctx, pixels.get(), nullptr); }));
}

}  // namespace quirefold
