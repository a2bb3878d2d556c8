/*
 * Builds the outline from the leaves up while entries are added. Chapters being filled form a
 * stack, and a closed one passes its result to the chapter around it, or to the top. Call
 * reached() before each entry's add(), and finish() once, last.
 */
#include "assembly/run/run_outline.h"

#include "assembly/pdf/bookmarks.h"
#include "assembly/pdf/pdf_objects.h"

#include <utility>

namespace quirefold {

int mark_entry(pdf_document* doc, const QString& title, int page) {
  pdf_obj* const target = pdf::at(pdf::top_pages(doc), page);
  if (target == nullptr) {
    return 0;
  }
  outline_node node;
  node.title = title;
  node.dest = whole_page_destination(doc, target);
  return write_outline_item(doc, node);
}

run_outline::run_outline(std::vector<chapter> chapters, bool chapter_items)
    : chapters_(std::move(chapters)), chapter_items_(chapter_items) {}

void run_outline::reached(pdf_document* doc, qsizetype index) {
  // `end` is exclusive: a chapter with first 2 and end 4 closes on reaching entry 4.
  while (!open_.empty() && chapters_[open_.back().index].end <= index) {
    close(doc);
  }
  // Matches by equality, so a skipped index would leave this chapter and those after it unopened.
  while (next_ < chapters_.size() && chapters_[next_].first == index) {
    open_.push_back({next_, pdf::claimed_pages(doc), {}});
    ++next_;
  }
}

void run_outline::add(int item) { current().push_back(item); }

std::vector<int> run_outline::finish(pdf_document* doc) {
  while (!open_.empty()) {
    close(doc);
  }
  return std::move(top_);
}

std::vector<int>& run_outline::current() { return open_.empty() ? top_ : open_.back().items; }

void run_outline::close(pdf_document* doc) {
  open_chapter ended = std::move(open_.back());
  open_.pop_back();
  // Taken after the pop, so that this is the enclosing list, not the ended chapter's own.
  std::vector<int>& into = current();
  if (!chapter_items_) {
    into.insert(into.end(), ended.items.begin(), ended.items.end());
    return;
  }
  // Its first page may have been written out since: it is read back.
  pdf_obj* const page = pdf::at(pdf::top_pages(doc), ended.first_page);
  const obj_owner dest = page == nullptr ? obj_owner() : whole_page_destination(doc, page);
  into.push_back(write_outline_group(doc, chapters_[ended.index].name, dest.get(), ended.items));
}

}  // namespace quirefold
