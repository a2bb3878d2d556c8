#pragma once

// The outline of a run's output, gathered as the entries go in: each
// entry's item is written with it (see bookmarks.h), and a chapter's
// item once its last entry is in.

#include "assembly/order/chapters.h"
#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <vector>

namespace quirefold {

// An outline item titled `title` that leads to page `page` of `doc`; its
// object number, 0 where there is no such page.
int mark_entry(pdf_document* doc, const QString& title, int page);

class run_outline {
 public:
  // With `chapter_items`, the items of a chapter's entries go under an
  // item of the chapter; without, a chapter brings no item of its own and
  // theirs stand beside those of the entries around it.
  run_outline(std::vector<chapter> chapters, bool chapter_items);

  // The run is about to add entry `index` after the last page of `doc`:
  // the chapters that end before it get their items, and those that begin
  // with it start at that page.
  void reached(pdf_document* doc, qsizetype index);
  // The item (object number) of the entry just added.
  void add(int item);
  // The chapters still open get their items; returns the items of the
  // outline's top, in order.
  std::vector<int> finish(pdf_document* doc);

 private:
  struct open_chapter {
    size_t index = 0;  // in chapters_
    int first_page = 0;
    std::vector<int> items;
  };
  void close(pdf_document* doc);
  std::vector<int>& current();

  std::vector<chapter> chapters_;
  bool chapter_items_;
  size_t next_ = 0;                 // the next chapter to open
  std::vector<open_chapter> open_;  // the innermost last
  std::vector<int> top_;
};

}  // namespace quirefold
