#pragma once

// The annotations of a PDF entry's pages: copied with their pages, links
// re-pointed to the pages' new places, and nothing that would run the
// entry's code or lead back into its page tree.

#include "assembly/kinds/pdf_entry/entry_copy.h"

#include <unordered_map>

namespace quirefold {

// What an annotation led to before it was taken off the source's object.
struct saved_action {
  obj_owner dest;
  obj_owner action;
};

// By the source's annotation.
using saved_actions = std::unordered_map<pdf_obj*, saved_action>;

// Takes off each annotation of the source what must not be copied with
// it, keeping where it led, and the same off what it names that no page
// lists (its popup, the annotation it answers, its field and those above):
// done for all of them before any is copied, since copying one copies
// those it names.
saved_actions strip_annotations(const entry_copy& copy);

// Copies the annotations of every copied page, each leading where it did
// (see carry_action); a link that leads nowhere in the output is left out.
void copy_annotations(entry_copy& copy, const saved_actions& actions);

}  // namespace quirefold
