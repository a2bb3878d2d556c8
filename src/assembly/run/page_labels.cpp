#include "assembly/run/page_labels.h"

#include <QStringList>

#include <algorithm>

namespace quirefold {

namespace {

// Whether `range`, from its first page on, labels the pages as `before`
// would go on labelling them.
bool goes_on(const page_label_range& before, const page_label_range& range) {
  return range.prefix == before.prefix && range.style == before.style &&
         (range.style == 0 || range.start == before.start + (range.first_page - before.first_page));
}

// Adds `range` after `ranges`, where it does not go on from the last; an
// entry with no pages of its own leaves its place to the next.
void add_range(std::vector<page_label_range>& ranges, page_label_range range) {
  if (!ranges.empty() && goes_on(ranges.back(), range)) {
    return;
  }
  if (!ranges.empty() && ranges.back().first_page == range.first_page) {
    ranges.back() = std::move(range);
    return;
  }
  ranges.push_back(std::move(range));
}

// A page's label as its range makes it.
struct page_label {
  QString prefix;
  char style = 'D';
  int number = 1;
};

// The labels of pages `first` to before `end` by `ranges`, the first range
// from page `first`.
void label_pages(std::vector<page_label>& pages, const std::vector<page_label_range>& ranges,
                 int first, int end) {
  for (size_t i = 0; i < ranges.size(); ++i) {
    const int from = first + ranges[i].first_page;
    const int to = i + 1 < ranges.size() ? first + ranges[i + 1].first_page : end;
    for (int page = std::max(from, first); page < std::min(to, end); ++page) {
      pages[size_t(page)] = {ranges[i].prefix, ranges[i].style, ranges[i].start + (page - from)};
    }
  }
}

}  // namespace

std::vector<page_label_range> chapter_page_labels(const std::vector<chapter>& chapters,
                                                  const std::vector<int>& first_pages) {
  std::vector<page_label_range> ranges;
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
    const int page = first_pages[size_t(entry)];
    add_range(ranges, innermost == nullptr
                          ? page_label_range{page, {}, page + 1}
                          : page_label_range{page, names.join(u'-') + u'-',
                                             page - first_pages[size_t(innermost->first)] + 1});
  }
  return ranges;
}

std::vector<page_label_range> run_page_labels(const std::vector<page_label_range>& base,
                                              const std::vector<entry_labels>& entries,
                                              int page_count) {
  std::vector<page_label> pages(size_t(std::max(page_count, 0)));
  for (int page = 0; page < page_count; ++page) {
    pages[size_t(page)].number = page + 1;
  }
  label_pages(pages, base, 0, page_count);
  for (const entry_labels& entry : entries) {
    label_pages(pages, entry.ranges, entry.first_page, std::min(entry.end_page, page_count));
  }
  // Pages that go on from the one before share its range.
  std::vector<page_label_range> ranges;
  for (int page = 0; page < page_count; ++page) {
    const page_label& label = pages[size_t(page)];
    add_range(ranges, {page, label.prefix, label.number, label.style});
  }
  return ranges;
}

}  // namespace quirefold
