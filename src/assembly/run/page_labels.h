#pragma once

// The labels a run's pages go by, where its chapters name them: each
// chapter's pages by the chapter's name and the page within it (1-1, 1-2,
// 第1话-1 ...), the pages outside every chapter by their number.

#include "assembly/order/chapters.h"
#include "assembly/pdf/document_info.h"

#include <vector>

namespace quirefold {

// The ranges of labels for a run whose entries start at the pages
// `first_pages` (from 0, one for each entry, ascending) in `chapters`: a
// chapter inside another is named by both (2-1-3).
std::vector<page_label_range> chapter_page_labels(const std::vector<chapter>& chapters,
                                                  const std::vector<int>& first_pages);

// The labels an entry brought for its pages, from `first_page` to before
// `end_page` of the output.
struct entry_labels {
  int first_page = 0;
  int end_page = 0;
  std::vector<page_label_range> ranges;  // from the entry's first page
};

// The labels of the output's `page_count` pages: `base` (ranges as
// set_page_labels takes them; none: the pages' numbers), each entry's own
// in its pages instead, and after an entry's pages the base again where it
// would have been.
std::vector<page_label_range> run_page_labels(const std::vector<page_label_range>& base,
                                              const std::vector<entry_labels>& entries,
                                              int page_count);

}  // namespace quirefold
