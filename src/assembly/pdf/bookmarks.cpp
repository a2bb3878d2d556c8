/*
 * Builds the linked lists of dictionaries that make up a PDF outline. Each entry's tree is written
 * first by write_outline_item, can be gathered under a titled item by write_outline_group, and is
 * hung under the outline's root by write_outline at the end. Between these steps items are known
 * only by object number. The Count stored in each item carries the number of visible descendants
 * from one step to the next.
 */
#include "assembly/pdf/bookmarks.h"

#include "assembly/pdf/pdf_objects.h"

#include <algorithm>

namespace quirefold {

namespace {

void put_count(pdf_obj* item, int count) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_put_int(ctx, item, PDF_NAME(Count), count); });
}

// Writes `node` under `parent`; `visible` gets how many items below it show.
obj_owner write_item(pdf_document* doc, const outline_node& node, pdf_obj* parent, int& visible) {
  obj_owner item = pdf::new_dict_object(doc);
  pdf::put_text(item.get(), PDF_NAME(Title), node.title);
  // A destination wins over an action when a node has both.
  if (node.dest != nullptr) {
    pdf::put(item.get(), PDF_NAME(Dest), node.dest.get());
  } else if (node.action != nullptr) {
    pdf::put(item.get(), PDF_NAME(A), node.action.get());
  }
  if (parent != nullptr) {
    pdf::put(item.get(), PDF_NAME(Parent), parent);
  }
  obj_owner previous;
  int shown = 0;
  for (const outline_node& child : node.children) {
    // Children are written depth first, so that each reports how many items show below it before
    // the parent's total is set.
    int below = 0;
    obj_owner written = write_item(doc, child, item.get(), below);
    if (previous == nullptr) {
      pdf::put(item.get(), PDF_NAME(First), written.get());
    } else {
      pdf::put(previous.get(), PDF_NAME(Next), written.get());
      pdf::put(written.get(), PDF_NAME(Prev), previous.get());
    }
    pdf::put(item.get(), PDF_NAME(Last), written.get());
    shown += 1 + below;
    previous = std::move(written);
  }
  // A negative count keeps the item closed, as its source had it.
  if (!node.children.empty()) {
    // An open item with one open child holding three leaves and one closed child counts (1 + 3) +
    // (1 + 0) = 5. Leaves get no Count.
    put_count(item.get(), node.open ? shown : -static_cast<int>(node.children.size()));
  }
  // A closed item hides its whole subtree, so it adds only itself to its parent's total.
  visible = node.open ? shown : 0;
  return item;
}

// Links the written items `items` (object numbers), in order, below
// `parent`, and returns how many items show below it.
int link_items(pdf_document* doc, pdf_obj* parent, const std::vector<int>& items) {
  obj_owner previous;
  int shown = 0;
  for (const int num : items) {
    obj_owner item = pdf::reference(doc, num);
    pdf::put(item.get(), PDF_NAME(Parent), parent);
    if (previous == nullptr) {
      pdf::put(parent, PDF_NAME(First), item.get());
    } else {
      pdf::put(previous.get(), PDF_NAME(Next), item.get());
      pdf::put(item.get(), PDF_NAME(Prev), previous.get());
    }
    pdf::put(parent, PDF_NAME(Last), item.get());
    // Read back from the item, as only its number was kept. A missing Count reads as 0 and a
    // closed item's is negative, so both add nothing: counts of 4, -2 and none give 5 + 1 + 1 = 7.
    const int below = mupdf_call(
        [&](fz_context* ctx) { return pdf_dict_get_int(ctx, item.get(), PDF_NAME(Count)); });
    shown += 1 + std::max(0, below);
    previous = std::move(item);
  }
  return shown;
}

}  // namespace

obj_owner whole_page_destination(pdf_document* doc, pdf_obj* page) {
  obj_owner dest = pdf::new_array(doc);
  pdf::push(dest.get(), page);
  pdf::push(dest.get(), PDF_NAME(Fit));
  return dest;
}

int write_outline_item(pdf_document* doc, const outline_node& node) {
  int visible = 0;
  // No parent yet: Parent, Prev and Next are set by link_items once the siblings are known.
  const obj_owner item = write_item(doc, node, nullptr, visible);
  return pdf::number(item.get());
}

int write_outline_group(pdf_document* doc, const QString& title, pdf_obj* dest,
                        const std::vector<int>& items) {
  const obj_owner group = pdf::new_dict_object(doc);
  pdf::put_text(group.get(), PDF_NAME(Title), title);
  if (dest != nullptr) {
    pdf::put(group.get(), PDF_NAME(Dest), dest);
  }
  if (!items.empty()) {
    // The positive total is what makes the group open.
    put_count(group.get(), link_items(doc, group.get(), items));
  }
  return pdf::number(group.get());
}

void write_outline(pdf_document* doc, const std::vector<int>& items) {
  // Without items the catalog gets no Outlines entry at all.
  if (items.empty()) {
    return;
  }
  const obj_owner outlines = pdf::new_dict_object(doc);
  pdf::put(outlines.get(), PDF_NAME(Type), PDF_NAME(Outlines));
  put_count(outlines.get(), link_items(doc, outlines.get(), items));
  pdf::put(pdf::root(doc), PDF_NAME(Outlines), outlines.get());
}

}  // namespace quirefold
