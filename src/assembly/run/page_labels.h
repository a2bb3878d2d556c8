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

}  // namespace quirefold
