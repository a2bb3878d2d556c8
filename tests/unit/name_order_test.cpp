// The order a file manager shows names in, for the naming schemes that
// folders of real pictures have, and that it is an order at all.

#include "assembly/order/name_order.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

// Checks how names sort and that the order is sound. Each scheme lists names in the order
// expected; one test shuffles and sorts a list and compares it with the original, another pools
// the lists of all schemes and tests the rules of a strict weak order on the keys made from them.
// A separate table holds pairs spelled differently that must compare as equivalent. A new scheme
// therefore feeds both of the first two tests.
struct scheme_case {
  const char* name;
  std::vector<const char*> ascending;  // UTF-8, no two equal by name
};

QStringList names_of(const std::vector<const char*>& names) {
  QStringList out;
  for (const char* name : names) {
    out.append(QString::fromUtf8(name));
  }
  return out;
}

// Strict, as std::sort requires: equivalent names give false both ways round.
bool before(const QString& a, const QString& b) { return compare_names(a, b) < 0; }

class name_order_test : public ::testing::TestWithParam<scheme_case> {};

TEST_P(name_order_test, sorts_shuffled_names_as_a_file_manager_shows_them) {
  const QStringList expected = names_of(GetParam().ascending);
  // The fixed seed repeats the same shuffles on every run, so a failing round can be reproduced;
  // the generator carries on between rounds, which gives each its own shuffle.
  std::mt19937 shuffler(20240315);
  for (int round = 0; round < 20; ++round) {
    QStringList names = expected;
    std::shuffle(names.begin(), names.end(), shuffler);
    // std::sort is not stable, so two equivalent names in one list could come out either way and
    // fail the exact comparison below.
    std::sort(names.begin(), names.end(), before);
    ASSERT_EQ(names, expected) << "round " << round;
  }
}

// Sixty nines, one less than the 1 with sixty zeros below: both are far beyond a 64-bit integer.
// The twenty zeros put before the larger one must not make it sort first. These strings stand
// above the table because it keeps pointers into two of them.
const std::string long_run(60, '9');
const std::string longer_run = "1" + std::string(60, '0');
const std::string long_a = "page" + long_run + ".png";
const std::string long_b = "page" + std::string(20, '0') + longer_run + ".png";

// Plain code point order would fail some rows: a space (0x20) comes before a dot (0x2E), yet
// "page.jpg" is expected before "page 1.jpg", because the stem "page" ends first.
const std::vector<scheme_case> schemes{
    {"iphone",
     {"IMG_0001.HEIC", "IMG_0001 (1).HEIC", "IMG_0002.HEIC", "IMG_0010.HEIC", "IMG_0100.HEIC",
      "IMG_1000.HEIC", "IMG_9999.HEIC", "IMG_10000.HEIC"}},
    {"android",
     {"IMG_20240101_000001.jpg", "IMG_20240315_092030.jpg", "IMG_20240315_102030.jpg",
      "IMG_20240315_102030_1.jpg", "IMG_20241231_235959.jpg"}},
    {"wechat", {"mmexport999.jpg", "mmexport1699999999999.jpg", "mmexport1700000000000.jpg"}},
    {"screenshots",
     {"Screenshot_20240101-090909.png", "Screenshot_20240101-101010.png",
      "Screenshot_20240102-000000.png"}},
    {"mac_screenshots",
     {"截屏2024-01-01 9.05.03.png", "截屏2024-01-01 10.10.10.png", "截屏2024-01-02 0.00.00.png"}},
    {"scans", {"scan0001.pdf", "scan0002.pdf", "scan0010.pdf", "scan0100.pdf"}},
    {"chinese_numerals",
     {"第一话.jpg", "第二话.jpg", "第九话.jpg", "第十话.jpg", "第十一话.jpg", "第十九话.jpg",
      "第二十话.jpg", "第二十一话.jpg", "第一百零五话.jpg", "第两千话.jpg"}},
    {"chinese_numerals_among_digits",
     {"第1话.jpg", "第二话.jpg", "第3话.jpg", "第十话.jpg", "第11话.jpg", "第二十话.jpg"}},
    {"fractions", {"42.jpg", "42.5.jpg", "43.jpg"}},
    {"volumes_and_chapters",
     {"Vol.01 Ch.009.png", "Vol.01 Ch.130.png", "Vol.02 Ch.9.png", "Vol.10 Ch.1.png"}},
    {"several_numbers", {"a1b2.jpg", "a1b10.jpg", "a2b1.jpg", "a10b1.jpg"}},
    {"full_width_digits", {"3.jpg", "１２.jpg", "13.jpg", "１００.jpg"}},
    {"letter_case", {"a.jpg", "B.jpg", "c.jpg", "D10.jpg", "d20.jpg", "E.jpg"}},
    {"numbers_before_letters", {"1.jpg", "9.jpg", "10.jpg", "a.jpg", "cover.jpg"}},
    {"stem_before_extension", {"page.jpg", "page.png", "page 1.jpg", "page1.jpg"}},
    {"leading_zeros_and_long_runs", {"0.png", "7.png", "010.png", long_a.c_str(), long_b.c_str()}},
    {"punctuation_by_code_point", {"a (1).jpg", "a-1.jpg", "a.1.jpg", "a1.jpg", "a_1.jpg"}},
};

// The scheme's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(schemes, name_order_test, ::testing::ValuesIn(schemes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(name_order, is_a_strict_weak_order_over_every_name_of_the_schemes) {
  QStringList pool;
  for (const scheme_case& scheme : schemes) {
    pool += names_of(scheme.ascending);
  }
  // Adds other spellings of pooled names, such as "第01话.jpg" beside "第1话.jpg", so that equivalence
  // is tried on differing strings, and names with little or no stem.
  pool += names_of({"IMG_0001.heic", "img_01.HEIC", "第01话.jpg", "第一话.JPG", "", ".", "..a"});
  // Keys are built once per name because the loops below visit every triple: 89 names make
  // 704,969.
  std::vector<name_key> keys;
  for (const QString& name : pool) {
    keys.push_back(entry_name_key(name));
  }
  const auto text = [&](size_t i) { return pool[static_cast<qsizetype>(i)].toStdString(); };
  for (size_t a = 0; a < keys.size(); ++a) {
    EXPECT_FALSE(keys[a] < keys[a]) << text(a);
    for (size_t b = 0; b < keys.size(); ++b) {
      const bool ab = keys[a] < keys[b];
      const bool ba = keys[b] < keys[a];
      ASSERT_FALSE(ab && ba) << text(a) << " / " << text(b);
      for (size_t c = 0; c < keys.size(); ++c) {
        // Order and equivalence both carry over.
        const bool bc = keys[b] < keys[c];
        const bool cb = keys[c] < keys[b];
        if (ab && bc) {
          ASSERT_TRUE(keys[a] < keys[c]) << text(a) << " < " << text(c);
        }
        // Without this rule the order would be only partial, and std::sort needs equivalence to be
        // transitive too.
        if (!ab && !ba && !bc && !cb) {
          ASSERT_TRUE(!(keys[a] < keys[c]) && !(keys[c] < keys[a])) << text(a) << text(c);
        }
      }
    }
  }
}

struct same_case {
  const char* a;
  const char* b;
};

class same_name_test : public ::testing::TestWithParam<same_case> {};

TEST_P(same_name_test, names_that_differ_only_in_how_they_write_it_are_equal) {
  const QString a = QString::fromUtf8(GetParam().a);
  const QString b = QString::fromUtf8(GetParam().b);
  EXPECT_EQ(compare_names(a, b), std::weak_ordering::equivalent);
}

// Numerals count by value: 三千五百万 is (3 × 1000 + 5 × 100) × 10000 = 35000000, while 二〇二四 is read
// digit by digit as 2024.
INSTANTIATE_TEST_SUITE_P(
    spellings, same_name_test,
    ::testing::Values(same_case{"IMG_0001.JPG", "img_1.jpg"}, same_case{"第十一话", "第11话"},
                      same_case{"第二十话", "第20话"}, same_case{"一百零五", "105"},
                      same_case{"两千", "2000"}, same_case{"十", "10"},
                      same_case{"三千五百万", "35000000"}, same_case{"二〇二四年", "2024年"},
                      same_case{"零", "0"}, same_case{"１２", "12"},
                      same_case{"\u0663\u0664", "34"},  // Arabic-Indic digits
                      same_case{"\U0001D7D7", "9"},     // mathematical bold nine
                      same_case{"ÄRGER", "ärger"}));

}  // namespace
}  // namespace quirefold::testing
