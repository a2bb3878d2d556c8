#include "assembly/pdf/pdf_save.h"

#include "assembly/base/interruption.h"
#include "assembly/base/system_reasons.h"
#include "platform/disk_sync.h"
#include "platform/file_copy.h"
#include "platform/file_identity.h"
#include "platform/standard_output.h"
#include "platform/system_error.h"
#include "platform/trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace quirefold {

namespace {

// MuPDF's output writes blocks at least this large straight from where
// they are.
constexpr size_t output_buffer_size = 1 << 16;

// A chain of symbolic links longer than this is taken for a loop, as the
// system takes it.
constexpr int max_links = 40;

[[noreturn]] void cannot_write_to(const QString& shown, const QString& reason) {
  fail(QCoreApplication::translate("output", "cannot write \"%1\": %2").arg(shown, reason));
}

[[noreturn]] void cannot_write(const QString& target, const QString& reason) {
  cannot_write_to(QDir::toNativeSeparators(target), reason);
}

[[noreturn]] void cannot_write(const pdf_spool& spool, const QString& reason) {
  cannot_write_to(spool.to_standard_output
                      ? QCoreApplication::translate("output", "standard output")
                      : QDir::toNativeSeparators(spool.target),
                  reason);
}

// Why a run may not replace a thing of this type; empty for a regular file.
QString not_replaceable(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::regular:
      return {};
    case std::filesystem::file_type::directory:
      return QCoreApplication::translate("output", "it is a folder, not a regular file");
    case std::filesystem::file_type::fifo:
      return QCoreApplication::translate("output", "it is a named pipe (FIFO), not a regular file");
    case std::filesystem::file_type::socket:
      return QCoreApplication::translate("output", "it is a socket, not a regular file");
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      return QCoreApplication::translate("output", "it is a device, not a regular file");
    default:
      return QCoreApplication::translate("output", "it is not a regular file");
  }
}

struct write_target {
  QFileDevice* file;
  spool_reader* reader;
  const mapped_files* sources;
  QString failure;           // why a write failed
  bool interrupted = false;  // the write stopped because a stop was asked for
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
    // Passed on as the stop it is once out of MuPDF, not as a write error.
    target->interrupted = true;
    fz_throw(ctx, FZ_ERROR_GENERIC, "stopped on request");
  }
  const qint64 copied = copy_from_source(*target, rest, left);
  rest += copied;
  left -= copied;
  while (left > 0) {
    clear_system_error();
    const qint64 written = target->file->write(rest, left);
    if (written <= 0) {
      target->failure =
          target->file->error() != QFileDevice::NoError
              ? file_reason(*target->file)
              : QCoreApplication::translate("output", "the system took no more bytes");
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
// ours and the file only ever grows (past the cross-reference it cuts
// before each update), so for the span of that check they answer end of
// file, which MuPDF takes as "the same".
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

// The trailer's entries that the cross-reference carries, as PDF text.
QByteArray trailer_entries(pdf_document* doc) {
  QByteArray entries;
  for (pdf_obj* key : {PDF_NAME(Root), PDF_NAME(Info), PDF_NAME(ID)}) {
    pdf_obj* value =
        mupdf_call([&](fz_context* ctx) { return pdf_dict_get(ctx, pdf_trailer(ctx, doc), key); });
    if (value == nullptr) {
      continue;
    }
    char local[256];
    size_t length = 0;
    char* text = mupdf_call([&](fz_context* ctx) {
      return pdf_sprint_obj(ctx, local, sizeof local, &length, value, 1, 0);
    });
    entries += '/';
    entries += pdf_to_name(mupdf_context(), key);
    entries += ' ';
    entries += QByteArray(text, static_cast<qsizetype>(length));
    if (text != local) {
      fz_free(mupdf_context(), text);
    }
  }
  return entries;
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
  if (spool.to_standard_output) {
    auto file = std::make_unique<QTemporaryFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("quirefold-XXXXXX.pdf")));
    clear_system_error();
    if (!file->open()) {
      cannot_write(spool,
                   QCoreApplication::translate("output", "cannot make \"%1\": %2")
                       .arg(QDir::toNativeSeparators(file->fileTemplate()), file_reason(*file)));
    }
    spool.file = std::move(file);
    return;
  }
  auto file = std::make_unique<QTemporaryFile>(spool_file_template(spool.target));
  clear_system_error();
  if (!file->open()) {
    cannot_write(spool, file_reason(*file));
  }
  file->setPermissions(permissions_for(spool.target));
  // Only a nicety: a file manager that shows it anyway shows its dot name.
  hide_from_the_system(file->fileName(), true);
  spool.file = std::move(file);
}

// Moves the earlier file at `target` to the system's trash; where there was
// none or the system has no trash for it (a network drive, a removable
// disk), the rename replaces it.
trashed_file move_earlier_to_trash(const QString& target) {
  const QFileInfo earlier(target);
  if (!earlier.isFile() || earlier.isSymLink()) {
    return {};
  }
  return move_to_trash(target);
}

void copy_to_standard_output(pdf_spool& spool) {
  QTemporaryFile& file = *spool.file;
  if (!file.seek(0)) {
    cannot_write(spool, file.errorString());
  }
  prepare_standard_output();
  QFile out;
  if (!out.open(stdout, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
    cannot_write(spool, out.errorString());
  }
  std::vector<char> block(output_buffer_size);
  for (;;) {
    throw_if_interrupted();
    const qint64 got = file.read(block.data(), static_cast<qint64>(block.size()));
    if (got < 0) {
      cannot_write(spool,
                   QCoreApplication::translate("output", "cannot read back what was written: %1")
                       .arg(file.errorString()));
    }
    if (got == 0) {
      break;
    }
    if (out.write(block.data(), got) != got) {
      cannot_write(spool, out.errorString());
    }
  }
  if (!out.flush()) {
    cannot_write(spool, out.errorString());
  }
}

}  // namespace

void open_spool(pdf_spool& spool) {
  if (spool.file == nullptr) {
    create_spool_file(spool);
  }
}

void write_spooled(pdf_document* doc, pdf_spool& spool, const mapped_files* sources) {
  const bool incremental = spool.written;
  open_spool(spool);
  QTemporaryFile& file = *spool.file;
  write_target target{&file, spool.reader, sources, {}};
  pdf_write_options options = pdf_default_write_options;
  options.do_incremental = incremental ? 1 : 0;
  if (incremental) {
    // MuPDF cuts the file where it says the document ends before it adds
    // the update: there, so that the update takes the place of our
    // cross-reference (MuPDF 1.21 has no other way to be told).
    doc->file_size = spool.xref_at;
    forget_from(spool.objects, spool.xref_at);
  }
  // MuPDF 1.21 would write a stream with 4-byte offsets after a document
  // read from one; its table we read back whole (cross_reference.h).
  doc->has_xref_streams = 0;
  const std::int64_t start = incremental ? spool.xref_at : 0;
  QByteArray trailer;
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
    trailer = trailer_entries(doc);
  } catch (const mupdf_error& failure) {
    if (target.interrupted) {
      throw run_interrupted();
    }
    // The user's words first, MuPDF's after them.
    cannot_write(spool, target.failure.isEmpty()
                            ? QCoreApplication::translate("output", "MuPDF could not write it: %1")
                                  .arg(QString::fromStdString(failure.what()))
                            : target.failure);
  }
  clear_system_error();
  if (!file.flush()) {
    cannot_write(spool, file_reason(file));
  }
  try {
    // Nothing follows the start where MuPDF found nothing changed.
    if (file.size() > start) {
      const std::int64_t table = last_cross_reference(file);
      if (table < start) {
        fail(QCoreApplication::translate("output",
                                         "the new file's cross-reference cannot be read back"));
      }
      read_table(file, table, spool.objects);
      clear_system_error();
      if (!file.resize(table)) {
        fail(file_reason(file));
      }
    }
    spool.xref_at = file.size();
    write_cross_reference(file, spool.objects, trailer, spool.form);
  } catch (const failure& reason) {
    cannot_write(spool, QString::fromStdString(reason.what()));
  }
  clear_system_error();
  if (!file.flush()) {
    cannot_write(spool, file_reason(file));
  }
  spool.written = true;
  // Without this the system would hold a large run's whole output in
  // memory until the final sync and only then write it, the run waiting.
  start_writing_to_disk(file);
}

pdf_owner reopen_spooled(pdf_spool& spool) {
  auto reader = std::make_unique<spool_reader>();
  reader->file.setFileName(spool.file->fileName());
  if (!reader->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    cannot_write(spool,
                 QCoreApplication::translate("output", "cannot read back what was written: %1")
                     .arg(reader->file.errorString()));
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
    // A repaired document could not be updated, and would mean the file
    // is not what was written.
    if (doc->repair_attempted) {
      cannot_write(spool,
                   QCoreApplication::translate("output", "cannot read back what was written: %1")
                       .arg(QCoreApplication::translate("output", "it is damaged")));
    }
    return doc;
  } catch (const mupdf_error& failure) {
    cannot_write(spool,
                 QCoreApplication::translate("output", "cannot read back what was written: %1")
                     .arg(QString::fromStdString(failure.what())));
  }
}

void commit_spool(pdf_spool& spool) {
  if (spool.to_standard_output) {
    copy_to_standard_output(spool);
    return;
  }
  QTemporaryFile& file = *spool.file;
  clear_system_error();
  if (!sync_to_disk(file)) {
    cannot_write(spool, file_reason(file));
  }
  // QTemporaryFile::close() keeps the file open, and Windows moves no open
  // file: the object goes first, keeping the file, which is then named here.
  const std::filesystem::path written = QFileInfo(file.fileName()).filesystemFilePath();
  file.setAutoRemove(false);
  spool.file.reset();
  // The rename keeps the attribute, which would hide the PDF itself.
  hide_from_the_system(QFileInfo(written).filePath(), false);
  const trashed_file trashed =
      spool.earlier_to_trash ? move_earlier_to_trash(spool.target) : trashed_file{};
  // std::filesystem::rename replaces the target in one step on every
  // platform; QFile::rename refuses an existing target.
  std::error_code error;
  std::filesystem::rename(written, QFileInfo(spool.target).filesystemFilePath(), error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(written, ignored);
    // A failed run leaves the earlier file where it was, or, where the
    // system did not say where it went, in the trash.
    if (!trashed.where.isEmpty()) {
      put_back_from_trash(trashed.where, spool.target);
    }
    // Windows keeps a file that a viewer holds open from being replaced,
    // and calls it a denied permission, which sends the user to look for
    // the wrong cause.
    if (open_in_another_program(spool.target)) {
      cannot_write(spool,
                   QCoreApplication::translate(
                       "output",
                       "the file is open in another program (a PDF viewer, perhaps), "
                       "which keeps it from being replaced: close it there, then try again"));
    }
    cannot_write(spool, system_reason(error));
  }
}

QString spool_file_template(const QString& target) {
  const QFileInfo info(target);
  return QDir(info.path()).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX"));
}

QString output_file_for(const QString& target) {
  namespace fs = std::filesystem;
  fs::path path = QFileInfo(target).filesystemFilePath();
  std::error_code error;
  int links = 0;
  // Followed link by link, not made canonical, since the last may lead
  // nowhere yet.
  while (fs::is_symlink(fs::symlink_status(path, error))) {
    if (++links > max_links) {
      cannot_write(target, QCoreApplication::translate("output", "too many symbolic links"));
    }
    const fs::path next = fs::read_symlink(path, error);
    if (error) {
      cannot_write(target, system_reason(error));
    }
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) {
      cannot_write(target, QCoreApplication::translate("output", "the folder \"%1\" does not exist")
                               .arg(QDir::toNativeSeparators(QFileInfo(folder).filePath())));
    }
  } else if (error) {
    cannot_write(target, system_reason(error));
  } else if (const QString reason = not_replaceable(status.type()); !reason.isEmpty()) {
    cannot_write(target, reason);
  }
  return QFileInfo(path).filePath();
}

}  // namespace quirefold
