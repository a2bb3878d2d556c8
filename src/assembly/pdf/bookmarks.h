#pragma once

// The output's outline: the items of each entry, written as the entry
// goes in (a spooled run no longer holds the pages they point to), and
// gathered under the outline's root when the run ends.

#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <vector>

namespace quirefold {

// Which entries get a top-level item named after their file: those that
// bring an outline of their own, or every entry.
enum class bookmarks { of_documents, of_every_entry };

// An outline item to write: its title, where it leads (a destination of
// the output, or an action; both empty: nowhere), whether its children
// show, and them.
struct outline_node {
  QString title;
  obj_owner dest;
  obj_owner action;
  bool open = true;
  std::vector<outline_node> children;
};

// A destination that shows `page`, a page object of `doc`, whole.
obj_owner whole_page_destination(pdf_document* doc, pdf_obj* page);

// Writes `node` and its children as outline items of `doc`, linked among
// themselves, and returns the item's object number; its place among its
// siblings is left to write_outline.
int write_outline_item(pdf_document* doc, const outline_node& node);

// Writes an open outline item titled `title` that leads to `dest` (null:
// nowhere) and holds the items `items` (object numbers, written before),
// in order, and returns its object number; as write_outline_item, its
// place among its siblings is left to write_outline.
int write_outline_group(pdf_document* doc, const QString& title, pdf_obj* dest,
                        const std::vector<int>& items);

// Puts the items `items` (object numbers), in order, at the top of the
// outline of `doc`.
void write_outline(pdf_document* doc, const std::vector<int>& items);

}  // namespace quirefold
