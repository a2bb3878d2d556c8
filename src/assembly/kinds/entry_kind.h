#pragma once

// The face every kind of entry shows: how it is recognised, what it is
// called, and how its pages go into the output. The kinds sit in one table
// (entry_conversion.cpp), tried in order; a kind is one file that defines
// its entry_kind, and one row there.

#include "assembly/encoding/picture_storage.h"
#include "assembly/kinds/pixel_checks.h"
#include "assembly/pdf/document_info.h"
#include "assembly/pdf/mapped_files.h"
#include "assembly/pdf/mupdf_layer.h"
#include "assembly/pdf/page_layout.h"

#include <QString>

#include <vector>

namespace quirefold {

class picture_decoding;

// An entry as the kinds see it.
struct entry_data {
  QString name;        // its file name, for the kinds MuPDF tells by name
  buffer_owner file;   // its bytes: mapped where the run allows, see owned
  int format = 0;      // MuPDF's image format of the bytes (FZ_IMAGE_*)
  bool owned = false;  // whether `file` is a buffer of its own
  // The mapping that `file` shows, where the run mapped it: it stays until
  // the output is written, so the output may take bytes from it directly.
  mapped_file* mapping = nullptr;

  // The bytes in a buffer MuPDF may change in place, which a mapped file
  // is not; done by every kind whose bytes do not go into the output as
  // they are.
  fz_buffer* owned_file();
};

// Where an entry's pages go.
struct entry_pages {
  pdf_document* doc;
  pixel_checks* checks;  // null: every check runs before the entry ends
  int outline_item = 0;  // an outline item the entry brought, not yet placed
  // The labels of the entry's pages, from its first, that it brought (a
  // PDF's own); none: it brought none.
  std::vector<page_label_range> labels{};
  bool document = false;  // the pages are a document's, not pictures
  // The run's decoding ahead of the pictures decoded here; null: each is
  // decoded when its turn comes, stored as `storage` says.
  picture_decoding* pictures = nullptr;
  picture_storage storage = picture_storage::compact;
  // Where each picture goes on its page; documents keep their own pages.
  page_layout layout{};
  // Bytes the entry's pages hold beyond its file's: what a decoded
  // picture was stored as, which the run's memory budget counts.
  size_t made_bytes = 0;
};

struct entry_kind {
  // What the kind is, in a few words of English ("JPEG image").
  const char* description;
  // Whether the entry is of this kind, from its content (or its name).
  bool (*recognises)(const entry_data& entry);
  // Adds the entry's pages after the last page of the output. False where
  // it leaves the entry to the next kind that recognises it (a PNM file
  // of float maps, which MuPDF reads; a TIFF, once checked).
  bool (*add_pages)(entry_data& entry, entry_pages& pages);
};

// Adds `entry`'s pages through the first kind of the table that
// recognises it and takes it (a kind may hand it on to the next), and
// returns that kind; the last kind takes what no other does.
const entry_kind& add_entry_pages(entry_data& entry, entry_pages& pages);

}  // namespace quirefold
