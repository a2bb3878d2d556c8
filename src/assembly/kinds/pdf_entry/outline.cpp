#include "assembly/kinds/pdf_entry/outline.h"

#include "assembly/kinds/pdf_entry/destinations.h"
#include "assembly/pdf/bookmarks.h"
#include "assembly/pdf/pdf_objects.h"

#include <utility>
#include <vector>

namespace quirefold {

namespace {

// Outline items of one entry, at most: a loop of items ends there.
constexpr int max_outline_items = 1 << 20;

// The source's outline items from `item` on, `depth` levels down, each
// item once and at most `budget` in all.
void read_outline(entry_copy& copy, pdf_obj* item, int depth, std::vector<outline_node>& into,
                  int& budget, pdf::visited_nodes& visited) {
  if (depth > pdf::max_tree_depth) {
    return;
  }
  for (; pdf::is_dict(item) && budget > 0; item = pdf::get(item, PDF_NAME(Next))) {
    if (visited.again(item)) {
      return;
    }
    --budget;
    outline_node node;
    node.title = pdf::text(pdf::get(item, PDF_NAME(Title)));
    node.open = mupdf_call([&](fz_context* ctx) {
                  return pdf_dict_get_int(ctx, item, PDF_NAME(Count));
                }) >= 0;
    // Carried onto a scratch object whose /Dest then leads the item.
    const obj_owner scratch = pdf::new_dict(copy.doc);
    if (carry_action(copy, pdf::get(item, PDF_NAME(Dest)), pdf::get(item, PDF_NAME(A)),
                     scratch.get())) {
      node.dest = pdf::keep(pdf::get(scratch.get(), PDF_NAME(Dest)));
      node.action = pdf::keep(pdf::get(scratch.get(), PDF_NAME(A)));
    }
    read_outline(copy, pdf::get(item, PDF_NAME(First)), depth + 1, node.children, budget, visited);
    into.push_back(std::move(node));
  }
}

}  // namespace

int copy_outline(entry_copy& copy, const QString& title) {
  outline_node entry;
  entry.title = title;
  int budget = max_outline_items;
  pdf::visited_nodes visited;
  pdf_obj* const outlines = pdf::get(pdf::root(copy.source), PDF_NAME(Outlines));
  read_outline(copy, pdf::get(outlines, PDF_NAME(First)), 0, entry.children, budget, visited);
  if (entry.children.empty()) {
    return 0;
  }
  entry.dest = whole_page_destination(copy.doc, copy.pages.front().get());
  return write_outline_item(copy.doc, entry);
}

}  // namespace quirefold
