#include "assembly/kinds/pdf_entry/layers.h"

#include "assembly/pdf/pdf_objects.h"

#include <unordered_set>

namespace quirefold {

namespace {

// `dict`'s array `key`, made where it is none.
pdf_obj* array_in(pdf_document* doc, pdf_obj* dict, pdf_obj* key) {
  if (pdf_obj* const found = pdf::get(dict, key); pdf::is_array(found)) {
    return found;
  }
  pdf::put(dict, key, pdf::new_array(doc).get());
  return pdf::get(dict, key);
}

// The object numbers that `list` holds.
std::unordered_set<int> numbers_in(pdf_obj* list) {
  std::unordered_set<int> numbers;
  for (int i = 0, count = pdf::length(list); i < count; ++i) {
    numbers.insert(pdf::number(pdf::at(list, i)));
  }
  return numbers;
}

// MuPDF 1.21 tells layers apart by their contents, not by their objects:
// two entries' groups that are equal dictionaries (the same PDF bound twice,
// two files' "Layer 1") would share one state there, and a hidden one show.
// A private key naming the group's own object keeps every carried group
// distinct; readers pass over keys they do not know.
void keep_distinct(pdf_obj* group) {
  const int number = pdf::number(group);
  mupdf_call([&](fz_context* ctx) {
    pdf_dict_puts_drop(ctx, group, "QuirefoldLayer", pdf_new_int(ctx, number));
  });
}

}  // namespace

bool has_layers(pdf_document* source) {
  return pdf::length(
             pdf::get(pdf::get(pdf::root(source), PDF_NAME(OCProperties)), PDF_NAME(OCGs))) > 0;
}

// Written into the output's catalog, which a spooled run writes and reads
// back with the pages.
void join_layers(entry_copy& copy) {
  pdf_obj* const from = pdf::get(pdf::root(copy.source), PDF_NAME(OCProperties));
  pdf_obj* const groups = pdf::get(from, PDF_NAME(OCGs));
  const int count = pdf::length(groups);
  if (count == 0) {
    return;
  }
  pdf_obj* const root = pdf::root(copy.doc);
  if (!pdf::is_dict(pdf::get(root, PDF_NAME(OCProperties)))) {
    pdf::put(root, PDF_NAME(OCProperties), pdf::new_dict_object(copy.doc).get());
  }
  pdf_obj* const into = pdf::get(root, PDF_NAME(OCProperties));
  pdf_obj* const listed = array_in(copy.doc, into, PDF_NAME(OCGs));
  if (!pdf::is_dict(pdf::get(into, PDF_NAME(D)))) {
    pdf::put(into, PDF_NAME(D), pdf::new_dict(copy.doc).get());
  }
  pdf_obj* const into_config = pdf::get(into, PDF_NAME(D));
  pdf_obj* const hidden = array_in(copy.doc, into_config, PDF_NAME(OFF));
  std::unordered_set<int> in_listed = numbers_in(listed);
  std::unordered_set<int> in_hidden = numbers_in(hidden);
  // Groups must be indirect: content names them by reference.
  const auto add = [&](pdf_obj* group, pdf_obj* list, std::unordered_set<int>& numbers) {
    if (pdf::number(group) == 0 || !pdf::is_dict(group)) {
      return;
    }
    const obj_owner grafted = pdf::graft(copy.map.get(), group);
    if (numbers.insert(pdf::number(grafted.get())).second) {
      pdf::push(list, grafted.get());
      if (list == listed) {
        keep_distinct(grafted.get());
      }
    }
  };
  pdf_obj* const config = pdf::get(from, PDF_NAME(D));
  // The output's base state is ON: a source whose groups start OFF has
  // each one that its /ON does not name listed as OFF.
  const bool base_off = pdf::is_name(pdf::get(config, PDF_NAME(BaseState)), PDF_NAME(OFF));
  const std::unordered_set<int> shown = numbers_in(pdf::get(config, PDF_NAME(ON)));
  for (int i = 0; i < count; ++i) {
    pdf_obj* const group = pdf::at(groups, i);
    add(group, listed, in_listed);
    if (base_off && shown.count(pdf::number(group)) == 0) {
      add(group, hidden, in_hidden);
    }
  }
  if (!base_off) {
    pdf_obj* const off = pdf::get(config, PDF_NAME(OFF));
    for (int i = 0, off_count = pdf::length(off); i < off_count; ++i) {
      add(pdf::at(off, i), hidden, in_hidden);
    }
  }
  // How a reader lists the layers, which go together, which are locked.
  for (pdf_obj* key : {PDF_NAME(Order), PDF_NAME(RBGroups), PDF_NAME(Locked)}) {
    pdf_obj* const items = pdf::get(config, key);
    if (!pdf::is_array(items) || pdf::length(items) == 0) {
      continue;
    }
    const obj_owner grafted = pdf::graft(copy.map.get(), items);
    pdf_obj* const joined = array_in(copy.doc, into_config, key);
    for (int i = 0, item_count = pdf::length(grafted.get()); i < item_count; ++i) {
      pdf::push(joined, pdf::at(grafted.get(), i));
    }
  }
}

}  // namespace quirefold
