#pragma once

// An entry read as a document by MuPDF: a PDF, an XPS, EPUB or comic book
// archive, or a file of several pictures.

#include "assembly/kinds/entry_kind.h"

#include <QByteArray>

namespace quirefold {

// Adds every page of the entry opened as the kind `magic` (a MIME type or
// a file name) names: a PDF's pages copied as its author made them (see
// pdf_entry.h) where they fit, any other drawn by MuPDF's PDF writer. An
// error of MuPDF's becomes the failure that says the file is damaged, in
// MuPDF's words.
void add_document(entry_data& entry, entry_pages& pages, const QByteArray& magic);

// Adds a page for each image of an entry of several (a TIFF of several
// pages), as MuPDF's image document shows them but each placed as the
// layout of `pages` says, as a picture of its own is; damage is reported
// as add_document reports it.
void add_images(entry_data& entry, entry_pages& pages);

}  // namespace quirefold
