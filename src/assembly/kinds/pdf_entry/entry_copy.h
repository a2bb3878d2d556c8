#pragma once

// The state that copying one PDF entry shares among its concerns (page
// tree, destinations and links, annotations, forms, outline, layers, page
// labels and attached files).
//
// Left out of what a PDF entry brings, since it cannot work the same in
// the output or would run the entry's code there: JavaScript and other
// actions than going to a bound page, to a web address or into a file
// attached to the entry (/JS, /AA, /Launch, /GoToR, /Named ...; a /GoToE
// into another file or to the entry's parent), the /OC of annotations and
// fields of a source whose catalog lists no optional content groups
// (nothing would say whether they show), article threads (/B), the
// structure tree, and every /Parent and /P that leads back into the
// source's page tree.

#include "assembly/kinds/pdf_entry/destinations.h"
#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <map>
#include <unordered_map>
#include <vector>

namespace quirefold {

// What a page takes from the nodes above it where it has none of its own.
struct inherited_items {
  pdf_obj* resources = nullptr;
  pdf_obj* media_box = nullptr;
  pdf_obj* crop_box = nullptr;
  pdf_obj* rotate = nullptr;
};

// A page of the source's page tree, with what it inherits.
struct found_page {
  pdf_obj* page;
  inherited_items inherited;
};

struct entry_copy {
  pdf_document* doc;     // the output
  pdf_document* source;  // the entry
  // One map per entry: what several pages share is copied once.
  graft_map_owner map;
  std::vector<found_page> found;
  std::vector<obj_owner> pages;           // the new pages, in order
  int first_page = 0;                     // the output's index of the first
  std::unordered_map<int, int> index_of;  // source page object number: its index
  named_destinations names;
  bool layers = false;  // the source's catalog lists optional content groups
  // The source's attached files by their names: the names they have in
  // the output, made unique.
  std::map<QString, QString> attachment_names;
};

}  // namespace quirefold
