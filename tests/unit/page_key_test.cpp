#include "assembly/order/page_key.h"

#include <gtest/gtest.h>

#include <string>

namespace quirefold::testing {
namespace {

struct key_case {
  const char* name;  // UTF-8
  const char* key;   // nullptr: the name is refused
};

std::ostream& operator<<(std::ostream& out, const key_case& c) { return out << c.name; }

class stem_key_test : public ::testing::TestWithParam<key_case> {};

TEST_P(stem_key_test, reads_the_stem_as_a_whole_number_or_refuses_it) {
  const QString name = QString::fromUtf8(GetParam().name);
  if (GetParam().key != nullptr) {
    EXPECT_EQ(stem_key(name).to_string(), GetParam().key);
  } else {
    try {
      const page_key key = stem_key(name);
      ADD_FAILURE() << "accepted with key " << key.to_string();
    } catch (const not_a_page_number& failure) {
      // The report names the entry, so that the user knows what to rename.
      EXPECT_NE(std::string(failure.what()).find("\"" + name.toStdString() + "\""),
                std::string::npos)
          << failure.what();
    }
  }
}

const std::string thirty_nines(30, '9');
const std::string four_hundred = std::string(399, '7') + "1";
const std::string padded = std::string(50, '0') + "1";
const std::string padded_name = padded + ".png";
const std::string huge_name = four_hundred + ".jpg";

INSTANTIATE_TEST_SUITE_P(
    names, stem_key_test,
    ::testing::Values(
        // Plain numbers and extensions.
        key_case{"1.jpg", "1"}, key_case{"10.jpg", "10"}, key_case{"007.png", "7"},
        key_case{"0.png", "0"}, key_case{"12", "12"}, key_case{"3.JPEG", "3"},
        key_case{"1.5.png", nullptr}, key_case{"1.tar.gz", nullptr},
        // Signs.
        key_case{"-1.png", "-1"}, key_case{"+5.png", "5"}, key_case{"-0.png", "0"},
        key_case{"-007.png", "-7"}, key_case{"+-1.png", nullptr}, key_case{"- 1.png", nullptr},
        key_case{"+.png", nullptr}, key_case{"1-.png", nullptr},
        key_case{"\u22121.png", nullptr},  // minus sign, not hyphen-minus
        key_case{"\uff0b1.png", nullptr},  // full-width plus
        // White space around, never inside.
        key_case{"  12.jpg", "12"}, key_case{"12 .jpg", "12"}, key_case{"\t3\t.png", "3"},
        key_case{"\u30003.png", "3"},          // ideographic space
        key_case{"\u00a0-4\u2003.png", "-4"},  // no-break space, em space
        key_case{" \u2028 8 .png", "8"},       // line separator
        key_case{"1 2.png", nullptr}, key_case{" .png", nullptr}, key_case{"\u200b1.png", nullptr},
        // Underscores only between two digits.
        key_case{"1_000.jpg", "1000"}, key_case{"1_0_0.jpg", "100"}, key_case{"1__0.jpg", nullptr},
        key_case{"_1.jpg", nullptr}, key_case{"1_.jpg", nullptr}, key_case{"-_1.jpg", nullptr},
        key_case{"1_ .jpg", nullptr}, key_case{"_.jpg", nullptr},
        // Decimal digits of any script, mixed too.
        key_case{"\uff11\uff12.png", "12"},    // full-width
        key_case{"\u0663.png", "3"},           // Arabic-Indic
        key_case{"\u06f4\u06f2.png", "42"},    // extended Arabic-Indic
        key_case{"\u0967\u0966.png", "10"},    // Devanagari
        key_case{"1\uff12\u0969.png", "123"},  // mixed
        key_case{"\u0661_\u0662.png", "12"},   // underscore between Arabic-Indic digits
        key_case{"\U0001D7D7.png", "9"},       // mathematical bold nine, outside the BMP
        key_case{"\u00bd.png", nullptr},       // vulgar fraction: a number, not a digit
        key_case{"\u00b2.png", nullptr},       // superscript two
        key_case{"\u216b.png", nullptr},       // Roman numeral twelve
        key_case{"\u4e09.png", nullptr},       // CJK three is no decimal digit
        // Dots that do not split.
        key_case{".5", nullptr}, key_case{"5.", nullptr}, key_case{".5.png", nullptr},
        key_case{"..5", nullptr},
        // Not numbers at all.
        key_case{"a.jpg", nullptr}, key_case{"Thumbs.db", nullptr},
        key_case{"desktop.ini", nullptr}, key_case{".DS_Store", nullptr},
        key_case{"0x10.png", nullptr}, key_case{"1e3.png", nullptr}, key_case{"", nullptr},
        // No limit on size.
        key_case{padded_name.c_str(), "1"}, key_case{huge_name.c_str(), four_hundred.c_str()}));

TEST(stem_key, names_the_entry_path_in_its_report) {
  try {
    stem_key(QStringLiteral("/scans/book/cover.jpg"));
    FAIL();
  } catch (const not_a_page_number& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "entry \"/scans/book/cover.jpg\": its name must be a page number, but \"cover\" is "
              "not a whole number (it has no digits where the number should be)");
  }
}

page_key key(const std::string& text) { return parse_page_number(QString::fromStdString(text)); }

TEST(page_key, orders_like_the_numbers_it_stands_for) {
  const std::string ascending[] = {"-" + std::string(40, '9'),
                                   "-100",
                                   "-11",
                                   "-10",
                                   "-2",
                                   "-1",
                                   "0",
                                   "1",
                                   "2",
                                   "10",
                                   "11",
                                   "100",
                                   std::string(29, '1') + "0",
                                   std::string(29, '1') + "1",
                                   std::string(40, '1')};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_LT(key(ascending[i]), key(ascending[i + 1]))
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(key(ascending[i + 1]), key(ascending[i]));
  }
  EXPECT_EQ(key("-0"), key("0"));
  EXPECT_EQ(key("+0007"), key("7"));
  EXPECT_EQ(key(thirty_nines), key("0" + thirty_nines));
}

}  // namespace
}  // namespace quirefold::testing
