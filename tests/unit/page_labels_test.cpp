// The labels of a run's pages where its chapters name them.

#include "assembly/run/page_labels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quirefold {

// The range as a test reads it: "page:prefix:start".
std::ostream& operator<<(std::ostream& out, const page_label_range& range) {
  return out << range.first_page << ':' << range.prefix.toStdString() << ':' << range.start;
}

namespace testing {
namespace {

struct labels_case {
  const char* name;
  std::vector<chapter> chapters;
  std::vector<int> first_pages;  // of each entry
  std::vector<page_label_range> labels;
};

std::ostream& operator<<(std::ostream& out, const labels_case& row) { return out << row.name; }

class page_labels_test : public ::testing::TestWithParam<labels_case> {};

TEST_P(page_labels_test, name_each_chapter_s_pages_and_number_the_rest) {
  EXPECT_EQ(chapter_page_labels(GetParam().chapters, GetParam().first_pages), GetParam().labels);
}

const QString one = QStringLiteral("1");
const QString two = QStringLiteral("2");
const QString comic = QStringLiteral("第1话");

INSTANTIATE_TEST_SUITE_P(
    runs, page_labels_test,
    ::testing::Values(labels_case{"no_chapters", {}, {0, 1, 3}, {{0, {}, 1}}},
                      // A document of two pages in the first chapter; an entry after the
                      // chapters numbered by its page.
                      labels_case{
                          "chapters_then_an_entry",
                          {{one, 0, 2}, {two, 2, 3}},
                          {0, 2, 3, 4},
                          {{0, QStringLiteral("1-"), 1}, {3, QStringLiteral("2-"), 1}, {4, {}, 5}}},
                      labels_case{"an_entry_before_a_chapter",
                                  {{comic, 1, 3}},
                                  {0, 1, 2},
                                  {{0, {}, 1}, {1, QStringLiteral("第1话-"), 1}}},
                      // Back from the inner chapter, the outer one counts on.
                      labels_case{"a_chapter_inside_a_chapter",
                                  {{two, 0, 3}, {one, 1, 2}},
                                  {0, 1, 2},
                                  {{0, QStringLiteral("2-"), 1},
                                   {1, QStringLiteral("2-1-"), 1},
                                   {2, QStringLiteral("2-"), 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry's own labels in its pages, the base again after them where it
// would have been.
TEST(run_page_labels, put_an_entry_s_own_labels_in_its_pages) {
  const std::vector<page_label_range> front_matter{{0, {}, 1, 'r'}, {2, {}, 1, 'D'}};
  const std::vector<page_label_range> numbered = run_page_labels({}, {{1, 5, front_matter}}, 6);
  EXPECT_EQ(numbered, (std::vector<page_label_range>{
                          {0, {}, 1, 'D'}, {1, {}, 1, 'r'}, {3, {}, 1, 'D'}, {5, {}, 6, 'D'}}));
  // In a chapter: its labels go on after the entry's pages.
  const std::vector<page_label_range> chapter{{0, QStringLiteral("1-"), 1, 'D'}};
  EXPECT_EQ(run_page_labels(chapter, {{1, 3, {{0, QStringLiteral("Cover"), 1, 0}}}}, 4),
            (std::vector<page_label_range>{{0, QStringLiteral("1-"), 1, 'D'},
                                           {1, QStringLiteral("Cover"), 1, 0},
                                           {3, QStringLiteral("1-"), 4, 'D'}}));
  // Numbers that go on as before make no new range.
  EXPECT_EQ(run_page_labels({}, {{1, 3, {{0, {}, 2, 'D'}}}}, 4),
            (std::vector<page_label_range>{{0, {}, 1, 'D'}}));
}

}  // namespace
}  // namespace testing
}  // namespace quirefold
