#include "assembly/kinds/pdf_entry/annotations.h"

#include "assembly/kinds/pdf_entry/destinations.h"
#include "assembly/pdf/pdf_objects.h"

#include <vector>

namespace quirefold {

namespace {

// What no annotation or field brings along: its page in the source and
// what it would run or lead to.
void strip_node(pdf_obj* node, bool layers) {
  for (pdf_obj* key : {PDF_NAME(P), PDF_NAME(Dest), PDF_NAME(A), PDF_NAME(AA)}) {
    pdf::remove(node, key);
  }
  if (!layers) {
    pdf::remove(node, PDF_NAME(OC));
  }
}

// What the copy of `annot` brings along besides it: its popup, the
// annotation it answers, its field and the fields above that (a widget's
// field may be named by nothing else).
std::vector<pdf_obj*> named_by(pdf_obj* annot) {
  std::vector<pdf_obj*> named;
  for (pdf_obj* key : {PDF_NAME(Popup), PDF_NAME(IRT)}) {
    if (pdf_obj* const other = pdf::get(annot, key); pdf::is_dict(other)) {
      named.push_back(pdf::resolved(other));
    }
  }
  pdf::visited_nodes visited;
  pdf_obj* parent = pdf::get(annot, PDF_NAME(Parent));
  for (std::size_t depth = 0;
       pdf::is_dict(parent) && !visited.again(parent) && depth < pdf::max_tree_depth; ++depth) {
    named.push_back(pdf::resolved(parent));
    parent = pdf::get(parent, PDF_NAME(Parent));
  }
  return named;
}

}  // namespace

saved_actions strip_annotations(const entry_copy& copy) {
  saved_actions actions;
  for (const found_page& found : copy.found) {
    pdf_obj* const annots = pdf::get(found.page, PDF_NAME(Annots));
    const int count = pdf::length(annots);
    for (int i = 0; i < count; ++i) {
      pdf_obj* const annot = pdf::resolved(pdf::at(annots, i));
      if (!pdf::is_dict(annot) || actions.count(annot) != 0) {
        continue;
      }
      actions.emplace(annot, saved_action{pdf::keep(pdf::get(annot, PDF_NAME(Dest))),
                                          pdf::keep(pdf::get(annot, PDF_NAME(A)))});
      strip_node(annot, copy.layers);
    }
  }
  // Then what they name that no page lists, once every listed one has
  // kept where it leads.
  std::vector<pdf_obj*> listed;
  listed.reserve(actions.size());
  for (const auto& [annot, saved] : actions) {
    listed.push_back(annot);
  }
  for (pdf_obj* annot : listed) {
    for (pdf_obj* other : named_by(annot)) {
      if (actions.count(other) == 0) {
        strip_node(other, copy.layers);
      }
    }
  }
  return actions;
}

void copy_annotations(entry_copy& copy, const saved_actions& actions) {
  for (std::size_t index = 0; index < copy.found.size(); ++index) {
    pdf_obj* const annots = pdf::get(copy.found[index].page, PDF_NAME(Annots));
    const int count = pdf::length(annots);
    if (count == 0) {
      continue;
    }
    // The found pages and the copied pages run in parallel: one index names a source page and its
    // copy.
    pdf_obj* const page = copy.pages[index].get();
    const obj_owner kept = pdf::new_array(copy.doc);
    for (int i = 0; i < count; ++i) {
      pdf_obj* const listed = pdf::at(annots, i);
      pdf_obj* const annot = pdf::resolved(listed);
      const auto saved = actions.find(annot);
      // Whatever was not a dictionary was never saved, and is dropped here.
      if (saved == actions.end()) {
        continue;
      }
      pdf_obj* const dest = saved->second.dest.get();
      pdf_obj* const action = saved->second.action.get();
      const bool link = pdf::is_name(pdf::get(annot, PDF_NAME(Subtype)), PDF_NAME(Link));
      if (link && dest == nullptr && action == nullptr) {
        continue;
      }
      const obj_owner annot_copy = pdf::graft(copy.map.get(), listed);
      // A link that leads nowhere in the output is left out; another
      // annotation stays without its action.
      if (!carry_action(copy, dest, action, annot_copy.get()) && link) {
        continue;
      }
      pdf::put(annot_copy.get(), PDF_NAME(P), page);
      pdf::push(kept.get(), annot_copy.get());
    }
    // A page whose annotations were all dropped gets no Annots entry.
    if (pdf::length(kept.get()) > 0) {
      pdf::put(page, PDF_NAME(Annots), kept.get());
    }
  }
}

}  // namespace quirefold
