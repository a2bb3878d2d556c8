#pragma once

// Where the links, buttons and outline items of a PDF entry lead: a
// destination within the entry re-pointed to its page's new place, a web
// address kept, a file attached to the entry found by its new name,
// anything else dropped.

#include "assembly/pdf/mupdf_layer.h"

#include <string>
#include <unordered_map>

namespace quirefold {

struct entry_copy;

// The source's named destinations, read once when the first name is
// looked up.
class named_destinations {
 public:
  // The destination named `name` (a name or a string) in `source`; null
  // where there is none.
  pdf_obj* find(pdf_document* source, pdf_obj* name);

 private:
  std::unordered_map<std::string, pdf_obj*> names_;
  bool read_ = false;
};

// The destination `dest` of the source, re-pointed to its page's new
// place; empty where it leads to no page of the entry.
obj_owner retarget(entry_copy& copy, pdf_obj* dest);

// Where a link, button or outline item of the source leads, put on `to`:
// a destination within the entry re-pointed, a web address kept, a file
// attached to the entry by the name it has in the output (join_attachments
// first). Returns whether it still leads somewhere.
bool carry_action(entry_copy& copy, pdf_obj* dest, pdf_obj* action, pdf_obj* to);

}  // namespace quirefold
