#include "assembly/pdf_save.h"

#include "assembly/interruption.h"
#include "platform/disk_sync.h"
#include "platform/file_copy.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace quirefold {

namespace {

// MuPDF's output writes blocks at least this large straight from where
// they are.
constexpr size_t output_buffer_size = 1 << 16;

QString shown(const pdf_spool& spool) { return QDir::toNativeSeparators(spool.target); }

[[noreturn]] void cannot_write(const pdf_spool& spool, const QString& reason) {
  fail(QStringLiteral("cannot write \"%1\": %2").arg(shown(spool), reason));
}

struct write_target {
  QFileDevice* file;
  spool_reader* reader;
  const mapped_files* sources;
  QString failure;  // why a write failed
};

// Where a block is all inside a mapped entry file, the system copies it
// from that file: the mapped pages are then never touched, which spares a
// page fault for every few of them and the copy into the write. What it
// cannot copy is written from memory as any other block.
qint64 copy_from_source(const write_target& target, const char* data, qint64 size) {
  // A smaller block came through MuPDF's buffer, not from an entry.
  if (target.sources == nullptr || size < static_cast<qint64>(output_buffer_size)) {
    return 0;
  }
  // As addresses: pointers into different objects do not compare in C++.
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  for (const mapped_file& source : *target.sources) {
    const auto start = reinterpret_cast<std::uintptr_t>(source.data);
    if (first >= start && static_cast<qint64>(source.size) >= size &&
        first - start <= source.size - static_cast<size_t>(size)) {
      return copy_inside_system(*source.file, static_cast<qint64>(first - start), size,
                                *target.file);
    }
  }
  return 0;
}

// MuPDF's output calls this for each block. A short write is not an error
// by itself: the rest is written again, and a write that fails then stops
// the save at once with the system's reason.
void write_block(fz_context* ctx, void* state, const void* data, size_t size) {
  auto* target = static_cast<write_target*>(state);
  const char* rest = static_cast<const char*>(data);
  auto left = static_cast<qint64>(size);
  if (interruption_requested()) {
    target->failure = QStringLiteral("stopped on request");
    fz_throw(ctx, FZ_ERROR_GENERIC, "stopped on request");
  }
  const qint64 copied = copy_from_source(*target, rest, left);
  rest += copied;
  left -= copied;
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
int64_t tell_block(fz_context*, void* state) {
  return static_cast<write_target*>(state)->file->pos();
}

// An incremental update starts at the end of what is there.
void seek_block(fz_context* ctx, void* state, int64_t offset, int whence) {
  QFileDevice* file = static_cast<write_target*>(state)->file;
  const qint64 base = whence == SEEK_END ? file->size() : whence == SEEK_CUR ? file->pos() : 0;
  if (!file->seek(base + offset)) {
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in the new file");
  }
}

// MuPDF 1.21 begins every incremental update by reading the whole file
// from its start, twice, comparing what it reads through the document with
// what it reads through the output, 4 KiB at a time: each update would
// cost the whole file, and a run the square of its size. Both readers are
// ours and the file is only ever appended to, so for the span of that
// check they answer end of file, which MuPDF takes as "the same".
int next_while_comparing(fz_context*, fz_stream* stream, size_t) {
  stream->rp = stream->wp = static_cast<spool_reader*>(stream->state)->buffer.data();
  return EOF;
}

void end_comparing(fz_context*, void* state) {
  static_cast<spool_reader*>(state)->comparing = false;
}

fz_stream* read_back_block(fz_context* ctx, void* state) {
  spool_reader* reader = static_cast<write_target*>(state)->reader;
  if (reader == nullptr) {
    fz_throw(ctx, FZ_ERROR_GENERIC, "the new file was not reopened");
  }
  fz_stream* verify = fz_new_stream(ctx, reader, next_while_comparing, end_comparing);
  reader->comparing = true;
  return verify;
}

int next_spooled(fz_context* ctx, fz_stream* stream, size_t) {
  auto* reader = static_cast<spool_reader*>(stream->state);
  unsigned char* start = reader->buffer.data();
  stream->rp = stream->wp = start;
  if (reader->comparing) {
    return EOF;
  }
  const qint64 got =
      reader->file.read(reinterpret_cast<char*>(start), static_cast<qint64>(reader->buffer.size()));
  if (got < 0) {
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot read back the new file");
  }
  stream->wp = start + got;
  stream->pos += got;
  return got == 0 ? EOF : *stream->rp++;
}

void seek_spooled(fz_context* ctx, fz_stream* stream, int64_t offset, int whence) {
  auto* reader = static_cast<spool_reader*>(stream->state);
  const qint64 base = whence == SEEK_END   ? reader->file.size()
                      : whence == SEEK_CUR ? stream->pos
                                           : 0;
  if (!reader->file.seek(base + offset)) {
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek in the new file");
  }
  stream->pos = base + offset;
  stream->rp = stream->wp = reader->buffer.data();
}

void drop_spooled(fz_context*, void* state) { delete static_cast<spool_reader*>(state); }

// The update ends the file where it ends.
void truncate_block(fz_context* ctx, void* state) {
  QFileDevice* file = static_cast<write_target*>(state)->file;
  if (!file->flush() || !file->resize(file->pos())) {
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot truncate the new file");
  }
}

// The new file's permissions: those of the file it replaces, else what a
// new document usually gets (the temporary file starts private).
QFileDevice::Permissions permissions_for(const QString& target) {
  const QFileInfo earlier(target);
  if (earlier.isFile()) {
    return earlier.permissions();
  }
  return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
         QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

void create_spool_file(pdf_spool& spool) {
  auto file = std::make_unique<QTemporaryFile>(spool.target);
  if (!file->open()) {
    cannot_write(spool, file->errorString());
  }
  file->setPermissions(permissions_for(spool.target));
  spool.file = std::move(file);
}

}  // namespace

void write_spooled(pdf_document* doc, pdf_spool& spool, const mapped_files* sources) {
  const bool incremental = spool.file != nullptr;
  if (!incremental) {
    create_spool_file(spool);
  }
  write_target target{spool.file.get(), spool.reader, sources, {}};
  pdf_write_options options = pdf_default_write_options;
  options.do_incremental = incremental ? 1 : 0;
  try {
    const output_owner output(mupdf_call([&](fz_context* ctx) {
      return fz_new_output(ctx, output_buffer_size, &target, write_block, nullptr, nullptr);
    }));
    output->tell = tell_block;
    output->seek = seek_block;
    output->as_stream = read_back_block;
    output->truncate = truncate_block;
    mupdf_call([&](fz_context* ctx) { pdf_write_document(ctx, doc, output.get(), &options); });
    mupdf_call([&](fz_context* ctx) { fz_close_output(ctx, output.get()); });
  } catch (const mupdf_error& failure) {
    cannot_write(
        spool, target.failure.isEmpty() ? QString::fromStdString(failure.what()) : target.failure);
  }
  if (!spool.file->flush()) {
    cannot_write(spool, spool.file->errorString());
  }
  // Without this the system would hold a large run's whole output in
  // memory until the final sync and only then write it, the run waiting.
  start_writing_to_disk(*spool.file);
}

pdf_owner reopen_spooled(pdf_spool& spool) {
  auto reader = std::make_unique<spool_reader>();
  reader->file.setFileName(spool.file->fileName());
  if (!reader->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    cannot_write(
        spool,
        QStringLiteral("cannot read back what was written: %1").arg(reader->file.errorString()));
  }
  spool_reader* const state = reader.get();
  // The stream owns the reader from here on, even when it fails to start.
  fz_stream* stream = mupdf_call([&](fz_context* ctx) {
    return fz_new_stream(ctx, reader.release(), next_spooled, drop_spooled);
  });
  stream->seek = seek_spooled;
  const stream_owner file(stream);
  try {
    pdf_owner doc(mupdf_call(
        [&](fz_context* ctx) { return pdf_open_document_with_stream(ctx, file.get()); }));
    spool.reader = state;
    return doc;
  } catch (const mupdf_error& failure) {
    cannot_write(spool, QStringLiteral("cannot read back what was written: %1")
                            .arg(QString::fromStdString(failure.what())));
  }
}

void commit_spool(pdf_spool& spool) {
  QTemporaryFile& file = *spool.file;
  if (!sync_to_disk(file)) {
    cannot_write(spool, file.errorString());
  }
  file.close();
  // std::filesystem::rename replaces the target in one step on every
  // platform; QFile::rename refuses an existing target.
  std::error_code error;
  std::filesystem::rename(QFileInfo(file.fileName()).filesystemFilePath(),
                          QFileInfo(spool.target).filesystemFilePath(), error);
  if (error) {
    cannot_write(spool, QString::fromStdString(error.message()));
  }
  file.setAutoRemove(false);
}

}  // namespace quirefold
