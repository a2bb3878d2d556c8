#include "assembly/pdf_save.h"

#include "assembly/interruption.h"

#include <QDir>
#include <QSaveFile>

namespace quirefold {

namespace {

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
  if (interruption_requested()) {
    target->failure = QStringLiteral("stopped on request");
    fz_throw(ctx, FZ_ERROR_GENERIC, "stopped on request");
  }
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
