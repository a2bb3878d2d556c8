// The values of the command line's layout options, good and bad, and the
// layout they make.

#include "cli/layout_options.h"
#include "cli/command_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace quirefold::testing {
namespace {

// How far a size may be from the one worked out by hand, in points.
constexpr float tolerance = 0.01f;

struct size_case {
  const char* text;
  std::optional<page_extent> points;  // none: refused
};

// The cases get numbers for names, so a failure is traced to its input through this text; without
// the operator GoogleTest would print the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const size_case& row) {
  return out << '"' << row.text << '"';
}

class page_size_value_test : public ::testing::TestWithParam<size_case> {};

TEST_P(page_size_value_test, is_read_in_points_or_refused) {
  // Read as UTF-8 because some refused texts hold a × sign or full-width digits.
  const auto size = parse_page_size(QString::fromUtf8(GetParam().text));
  // Compares presence first, which catches a bad text that is accepted as well as a good one that
  // is refused, and makes both dereferences below valid.
  ASSERT_EQ(size.has_value(), GetParam().points.has_value());
  if (size) {
    EXPECT_NEAR(size->width, GetParam().points->width, tolerance);
    EXPECT_NEAR(size->height, GetParam().points->height, tolerance);
  }
}

// 1 mm = 72 / 25.4 pt.
constexpr page_extent a4{595.276f, 841.890f};

// Expected values follow from the millimetres: B5 is 176 x 250 mm, and 176 * 72 / 25.4 = 498.898.
// Names and units match in any letter case, and a number may lack digits on one side of its point.
// Width comes first and is kept so, hence 297x210mm stays wide. The refused texts include forms a
// general number parser may take, such as exponents, inf and nan, as well as spaces, signs, a unit
// after each number and a zero side.
INSTANTIATE_TEST_SUITE_P(
    values, page_size_value_test,
    ::testing::Values(
        size_case{"A4", a4}, size_case{"a4", a4},
        size_case{"A0", page_extent{2383.937f, 3370.394f}},
        size_case{"A1", page_extent{1683.780f, 2383.937f}},
        size_case{"a2", page_extent{1190.551f, 1683.780f}},
        size_case{"A3", page_extent{841.890f, 1190.551f}},
        size_case{"A5", page_extent{419.528f, 595.276f}},
        size_case{"A6", page_extent{297.638f, 419.528f}},
        size_case{"B5", page_extent{498.898f, 708.661f}},
        size_case{"b5", page_extent{498.898f, 708.661f}},
        size_case{"Letter", page_extent{612, 792}}, size_case{"LETTER", page_extent{612, 792}},
        size_case{"lEgAl", page_extent{612, 1008}}, size_case{"210x297mm", a4},
        size_case{"21x29.7cm", a4}, size_case{"210X297MM", a4},
        size_case{"8.5x11in", page_extent{612, 792}}, size_case{"400x300pt", page_extent{400, 300}},
        size_case{".5x1in", page_extent{36, 72}}, size_case{"10.x20pt", page_extent{10, 20}},
        size_case{"297x210mm", page_extent{841.890f, 595.276f}},
        // Refused.
        size_case{"", {}}, size_case{"A7", {}}, size_case{"B4", {}}, size_case{"C5", {}},
        size_case{"A", {}}, size_case{"4", {}}, size_case{"210x297", {}},
        size_case{"210mmx297mm", {}}, size_case{"210 x 297mm", {}}, size_case{" A4", {}},
        size_case{"A4 ", {}}, size_case{"0x297mm", {}}, size_case{"210x0mm", {}},
        size_case{"0.0x1in", {}}, size_case{"-210x297mm", {}}, size_case{"210x-297mm", {}},
        size_case{"x297mm", {}}, size_case{"210x297km", {}}, size_case{"210x297mmm", {}},
        size_case{"210,5x297mm", {}}, size_case{"1e3x2e3pt", {}}, size_case{"infxinfpt", {}},
        size_case{"nanx1pt", {}}, size_case{"210×297mm", {}}, size_case{"２１０x297mm", {}},
        size_case{"a4paper", {}}));

// An empty `points` means the text must be refused, which differs from 0, a valid length.
struct length_case {
  const char* text;
  std::optional<float> points;
};

// Quotes make an empty text or a stray space visible in a failure.
std::ostream& operator<<(std::ostream& out, const length_case& row) {
  return out << '"' << row.text << '"';
}

class length_value_test : public ::testing::TestWithParam<length_case> {};

TEST_P(length_value_test, is_read_in_points_or_refused) {
  const auto length = parse_length(QString::fromUtf8(GetParam().text));
  ASSERT_EQ(length.has_value(), GetParam().points.has_value());
  if (length) {
    EXPECT_NEAR(*length, *GetParam().points, tolerance);
  }
}

// Zero is the one number that may go without a unit, in any spelling such as 0.0 or 000, while 10
// is refused for lacking one. A sign is refused even on zero. As a worked value, 1.5 mm is 1.5 *
// 72 / 25.4 = 4.252 pt.
INSTANTIATE_TEST_SUITE_P(
    values, length_value_test,
    ::testing::Values(length_case{"10mm", 28.346f}, length_case{"1cm", 28.346f},
                      length_case{"0.5in", 36}, length_case{"12pt", 12},
                      length_case{"1.5MM", 4.252f}, length_case{"2In", 144},
                      length_case{".25in", 18}, length_case{"0", 0}, length_case{"0.0", 0},
                      length_case{"0mm", 0}, length_case{"000", 0},
                      // Refused.
                      length_case{"", {}}, length_case{"10", {}}, length_case{"-1mm", {}},
                      length_case{"+1mm", {}}, length_case{"mm", {}}, length_case{"1 mm", {}},
                      length_case{"1e2mm", {}}, length_case{"one", {}}, length_case{"1mm2", {}},
                      length_case{"1,5mm", {}}, length_case{"1px", {}}, length_case{"-0", {}}));

struct dpi_case {
  const char* text;
  std::optional<float> dpi;
};

std::ostream& operator<<(std::ostream& out, const dpi_case& row) {
  return out << '"' << row.text << '"';
}

class dpi_value_test : public ::testing::TestWithParam<dpi_case> {};

// No unit is converted here, so the value must match to within float rounding instead of the
// tolerance used for sizes and lengths.
TEST_P(dpi_value_test, is_a_number_over_0_or_refused) {
  const auto dpi = parse_dpi(QString::fromUtf8(GetParam().text));
  ASSERT_EQ(dpi.has_value(), GetParam().dpi.has_value());
  if (dpi) {
    EXPECT_FLOAT_EQ(*dpi, *GetParam().dpi);
  }
}

// 10 to the power 50 is beyond float's largest value, about 3.4e38, but fits a double, so a parser
// that narrows without a range check would yield infinity. The string is a named constant because
// the case keeps just the pointer from c_str(), which would dangle if taken from a temporary.
const std::string past_float = "1" + std::string(50, '0');

// Zero is refused here, unlike for lengths, and so is any unit, even "dpi". A trailing point as in
// "600." is accepted, as it is in page sizes.
INSTANTIATE_TEST_SUITE_P(values, dpi_value_test,
                         ::testing::Values(dpi_case{"300", 300}, dpi_case{"72.5", 72.5f},
                                           dpi_case{"0.5", 0.5f}, dpi_case{"600.", 600},
                                           // Refused.
                                           dpi_case{"0", {}}, dpi_case{"0.0", {}},
                                           dpi_case{"-300", {}}, dpi_case{"300dpi", {}},
                                           dpi_case{"", {}}, dpi_case{"abc", {}},
                                           dpi_case{"1e3", {}}, dpi_case{"inf", {}},
                                           dpi_case{past_float.c_str(), {}}));

TEST(layout_values, orientation_and_fit_are_their_words_in_any_letter_case) {
  EXPECT_EQ(parse_orientation(QStringLiteral("portrait")), page_orientation::portrait);
  EXPECT_EQ(parse_orientation(QStringLiteral("LANDSCAPE")), page_orientation::landscape);
  // The word and the enumerator differ here: "auto" on the command line means the page follows the
  // picture.
  EXPECT_EQ(parse_orientation(QStringLiteral("Auto")), page_orientation::as_picture);
  // Words must match whole: neither a beginning such as "port", a longer word, nor a trailing
  // space is accepted.
  for (const char* wrong : {"", "automatic", "port", "upright", "portrait "}) {
    EXPECT_FALSE(parse_orientation(QString::fromLatin1(wrong))) << wrong;
  }
  EXPECT_EQ(parse_fit(QStringLiteral("into")), picture_fit::into);
  EXPECT_EQ(parse_fit(QStringLiteral("FILL")), picture_fit::fill);
  EXPECT_EQ(parse_fit(QStringLiteral("exact")), picture_fit::exact);
  EXPECT_EQ(parse_fit(QStringLiteral("Shrink")), picture_fit::shrink);
  EXPECT_EQ(parse_fit(QStringLiteral("enlarge")), picture_fit::enlarge);
  // Near-synonyms are refused too, not mapped to the closest fit.
  for (const char* wrong : {"", "fit", "contain", "cover", "stretch"}) {
    EXPECT_FALSE(parse_fit(QString::fromLatin1(wrong))) << wrong;
  }
}

// The layout `arguments` (after the program's name) ask for; `error` gets
// why there is none.
std::optional<page_layout> layout_of(const QStringList& arguments, QString& error) {
  // The program's name goes first because read_options expects the full argument list, as main
  // receives it.
  const auto options = read_options(QStringList{QStringLiteral("quirefold")} + arguments, error);
  // The error is passed on as read_options left it, so a test can examine its wording.
  if (!options) {
    return std::nullopt;
  }
  return options->layout;
}

TEST(layout_options, make_the_layout_they_name) {
  QString error;
  // With no options at all, the layout has to equal the default one.
  const auto none = layout_of({}, error);
  ASSERT_TRUE(none) << error.toStdString();
  EXPECT_TRUE(none->is_default());

  // Sets all five layout options in one command, so that one overwriting another's field would
  // show up below.
  const auto all =
      layout_of({QStringLiteral("--page-size"), QStringLiteral("letter"),
                 QStringLiteral("--orientation"), QStringLiteral("auto"), QStringLiteral("--fit"),
                 QStringLiteral("fill"), QStringLiteral("--margin"), QStringLiteral("0.5in"),
                 QStringLiteral("--dpi"), QStringLiteral("150")},
                error);
  ASSERT_TRUE(all) << error.toStdString();
  // The size is optional, so it must be present before its sides are read.
  ASSERT_TRUE(all->page_size);
  EXPECT_FLOAT_EQ(all->page_size->width, 612);
  EXPECT_FLOAT_EQ(all->page_size->height, 792);
  EXPECT_EQ(all->orientation, page_orientation::as_picture);
  EXPECT_EQ(all->fit, picture_fit::fill);
  // Half an inch is 0.5 * 72 = 36 pt: the layout holds points, not the unit typed.
  EXPECT_FLOAT_EQ(all->margin, 36);
  EXPECT_EQ(all->dpi, 150.0f);
}

struct refused_case {
  const char* name;
  QStringList arguments;
  const char* reason;  // a part of the error, which names the option
};

// Prints the name alone, which is enough to find the case, in place of the raw bytes of its
// argument list.
std::ostream& operator<<(std::ostream& out, const refused_case& row) { return out << row.name; }

class refused_layout_test : public ::testing::TestWithParam<refused_case> {};

TEST_P(refused_layout_test, names_the_option_and_why) {
  QString error;
  EXPECT_FALSE(layout_of(GetParam().arguments, error));
  // Only a part has to match, so text may follow the reason without breaking the case. The reasons
  // are read as UTF-8 for the × between the two sides.
  EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().reason))) << error.toStdString();
}

// The size limits apply after conversion to points: 201 in is 201 * 72 = 14472, just over 14400.
// The margin is checked against the page's shorter side, and with no page size given, against the
// largest page allowed: 100 in twice is 14400 pt, which leaves exactly nothing. A repeated option
// is refused even when both values agree, as dpi_twice shows. The names become test names, so they
// must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    values, refused_layout_test,
    ::testing::Values(
        refused_case{"no_size",
                     {QStringLiteral("--page-size"), QStringLiteral("A7")},
                     "--page-size: \"A7\" is not a page size"},
        // Past what readers take: 3 pt to 14400 pt.
        refused_case{"size_too_small",
                     {QStringLiteral("--page-size"), QStringLiteral("2x100pt")},
                     "--page-size: \"2x100pt\" is 2 × 100 pt, and a page side must be 3 to 14400"},
        refused_case{"size_too_large",
                     {QStringLiteral("--page-size"), QStringLiteral("201x10in")},
                     "--page-size: \"201x10in\" is 14472 × 720 pt"},
        refused_case{"no_orientation",
                     {QStringLiteral("--orientation"), QStringLiteral("sideways")},
                     "--orientation: \"sideways\" is none of portrait, landscape, auto"},
        refused_case{"no_fit",
                     {QStringLiteral("--fit"), QStringLiteral("cover")},
                     "--fit: \"cover\" is none of into, fill, exact, shrink, enlarge"},
        refused_case{"no_length",
                     {QStringLiteral("--margin"), QStringLiteral("10")},
                     "--margin: \"10\" is not a length"},
        // Half of A4's 210 mm on each side leaves nothing.
        refused_case{"margin_filling_the_page",
                     {QStringLiteral("--page-size"), QStringLiteral("A4"),
                      QStringLiteral("--margin"), QStringLiteral("105mm")},
                     "--margin: \"105mm\" on every side leaves no room for the picture on a page "
                     "whose shorter side is 595.276 pt"},
        refused_case{"margin_filling_the_largest_page",
                     {QStringLiteral("--margin"), QStringLiteral("100in")},
                     "--margin: \"100in\" on every side leaves no room for the picture on a page "
                     "of at most 14400 pt a side"},
        refused_case{"no_dpi",
                     {QStringLiteral("--dpi"), QStringLiteral("0")},
                     "--dpi: \"0\" is not a resolution"},
        refused_case{"size_twice",
                     {QStringLiteral("--page-size"), QStringLiteral("A4"),
                      QStringLiteral("--page-size"), QStringLiteral("A5")},
                     "--page-size given more than once"},
        refused_case{"dpi_twice",
                     {QStringLiteral("--dpi"), QStringLiteral("72"), QStringLiteral("--dpi"),
                      QStringLiteral("72")},
                     "--dpi given more than once"}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepted side of the margin limits, each one unit below a refused case above: 104 mm against
// 105 mm on A4, and 99 in against 100 in with no page size.
TEST(layout_options, a_margin_that_leaves_room_is_taken) {
  QString error;
  // 104 mm on each side of 210 mm leaves 2 mm.
  EXPECT_TRUE(layout_of({QStringLiteral("--page-size"), QStringLiteral("A4"),
                         QStringLiteral("--margin"), QStringLiteral("104mm")},
                        error))
      << error.toStdString();
  // With no page size the largest page counts: 99 in on both sides is 14256 pt, which leaves 144
  // of 14400.
  EXPECT_TRUE(layout_of({QStringLiteral("--margin"), QStringLiteral("99in")}, error))
      << error.toStdString();
}

}  // namespace
}  // namespace quirefold::testing
