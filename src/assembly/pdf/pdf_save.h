#pragma once

#include "assembly/pdf/cross_reference.h"
#include "assembly/pdf/mapped_files.h"
#include "assembly/pdf/mupdf_layer.h"

#include <QFile>
#include <QTemporaryFile>

#include <array>
#include <memory>

namespace quirefold {

// Serves the spool file to MuPDF when the spooled document is reopened.
struct spool_reader {
  QFile file;
  // MuPDF is checking that the file still starts with what it read (see
  // pdf_save.cpp); reads then answer end of file.
  bool comparing = false;
  std::array<unsigned char, 1 << 16> buffer{};
};

// The file that writing `target` replaces: `target` itself, or where it is
// a symbolic link, the file the link leads to (which need not exist yet),
// so that the link stays a link. Fails, naming `target`, where that is not
// a regular file (a folder, a device, a named pipe, a socket), which no run
// may replace, or where its folder does not exist.
QString output_file_for(const QString& target);

// The name of a spool file beside `target`, for QTemporaryFile: a dot
// name in its folder, which file managers do not show, where the rename
// into place is one step.
QString spool_file_template(const QString& target);

// A new output PDF in the making: a temporary file beside the target that
// takes the target's place only when complete. Released without commit,
// it removes the temporary file; an earlier file at the target is never
// touched before the commit.
struct pdf_spool {
  QString target;
  // The PDF goes to standard output instead: it is built in a temporary
  // file of the system's temporary folder and copied out only when
  // complete.
  bool to_standard_output = false;
  // An earlier file at the target goes to the system's trash, where it has
  // one for it, just before the new one takes its name; else it is replaced.
  bool earlier_to_trash = false;
  std::unique_ptr<QTemporaryFile> file;  // made by open_spool or the first write
  bool written = false;                  // a whole document is in the file
  spool_reader* reader = nullptr;        // of the reopened document, which owns it
  // Every object written, and where the file's one cross-reference starts:
  // each part is written over it, and a new one of every object follows.
  cross_reference objects;
  std::int64_t xref_at = 0;
  xref_form form = xref_form::fitting;
};

// Makes the spool's temporary file now, so that a run that cannot write
// finds out before it converts anything. Fails, naming the target.
void open_spool(pdf_spool& spool);

// Writes `doc` to the spool: the whole document the first time; after
// that, `doc` must be the spooled document reopened (reopen_spooled), and
// only what changed since is added, in place of the file's cross-reference,
// which then follows it for every object: the file is of any size, with one
// cross-reference and no chain of updates. Data that `doc` holds from the
// files in `sources` is copied from those files.
void write_spooled(pdf_document* doc, pdf_spool& spool, const mapped_files* sources = nullptr);

// The spooled PDF, opened again from its file: objects and streams are read
// only when needed, so what was written no longer takes memory.
pdf_owner reopen_spooled(pdf_spool& spool);

// Puts the written file in place of the target: on the disk, the earlier
// file to the trash where asked, then renamed over the target in one step;
// or copied to standard output.
void commit_spool(pdf_spool& spool);

}  // namespace quirefold
