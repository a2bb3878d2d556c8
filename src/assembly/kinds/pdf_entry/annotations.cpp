/*
 * Carries annotations over in two passes. The first takes the entries that lead elsewhere off the
 * source's annotations and remembers the destination and action; the second grafts the stripped
 * annotations and gives each its new page and, where it can be carried, its target. The saved map,
 * keyed by the resolved source object, links the passes, so stripping has to be complete before
 * copying starts.
 */
#include "assembly/kinds/pdf_entry/annotations.h"

#include "assembly/kinds/pdf_entry/destinations.h"
#include "assembly/pdf/pdf_objects.h"

namespace quirefold {

saved_actions strip_annotations(const entry_copy& copy) {
  saved_actions actions;
  for (const found_page& found : copy.found) {
    pdf_obj* const annots = pdf::get(found.page, PDF_NAME(Annots));
    const int count = pdf::length(annots);
    for (int i = 0; i < count; ++i) {
      pdf_obj* const annot = pdf::resolved(pdf::at(annots, i));
      // An annotation listed twice, on one page or on two, is saved at its first visit; by the
      // second its Dest and A are already gone.
      if (!pdf::is_dict(annot) || actions.count(annot) != 0) {
        continue;
      }
      actions.emplace(annot, saved_action{pdf::keep(pdf::get(annot, PDF_NAME(Dest))),
                                          pdf::keep(pdf::get(annot, PDF_NAME(A)))});
      // P points back at the source page, so grafting an annotation that still had it would pull
      // in that page and its tree.
      for (pdf_obj* key : {PDF_NAME(P), PDF_NAME(Dest), PDF_NAME(A), PDF_NAME(AA)}) {
        pdf::remove(annot, key);
      }
      if (!copy.layers) {
        pdf::remove(annot, PDF_NAME(OC));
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
