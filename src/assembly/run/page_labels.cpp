#include "assembly/run/page_labels.h"

#include <QStringList>

namespace quirefold {

std::vector<page_label_range> chapter_page_labels(const std::vector<chapter>& chapters,
                                                  const std::vector<int>& first_pages) {
  std::vector<page_label_range> ranges;
  const chapter* last = nullptr;
  for (qsizetype entry = 0; entry < qsizetype(first_pages.size()); ++entry) {
    // The chapters open in order, one before those inside it: the last
    // that holds the entry is the innermost.
    const chapter* innermost = nullptr;
    QStringList names;
    for (const chapter& each : chapters) {
      if (each.first <= entry && entry < each.end) {
        innermost = &each;
        names << each.name;
      }
    }
    if (entry > 0 && innermost == last && innermost != nullptr) {
      continue;  // the same chapter's range goes on
    }
    const int page = first_pages[size_t(entry)];
    page_label_range range{page, {}, page + 1};
    if (innermost != nullptr) {
      range.prefix = names.join(u'-') + u'-';
      range.start = page - first_pages[size_t(innermost->first)] + 1;
    } else if (!ranges.empty() && ranges.back().prefix.isEmpty()) {
      last = innermost;
      continue;  // the page numbers go on
    }
    // An entry with no pages of its own leaves its place to the next.
    if (!ranges.empty() && ranges.back().first_page == page) {
      ranges.back() = range;
    } else {
      ranges.push_back(range);
    }
    last = innermost;
  }
  return ranges;
}

}  // namespace quirefold
