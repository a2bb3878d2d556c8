// The values of --max-dpi, --jpeg-quality and --bilevel, good and bad,
// and the reduction they make.

#include "cli/reduction_options.h"
#include "cli/command_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

struct quality_case {
  const char* text;
  std::optional<int> quality;  // none: refused
};

// A leading zero does not make the number octal or invalid: "075" is 75. The limits are tried from
// both sides, with 0 and 101 just outside them, and a leading space is refused rather than
// trimmed.
constexpr quality_case quality_cases[] = {
    {"1", 1},
    {"75", 75},
    {"100", 100},
    {"075", 75},
    {"0", std::nullopt},
    {"101", std::nullopt},
    {"-5", std::nullopt},
    {"7.5", std::nullopt},
    {"", std::nullopt},
    {"high", std::nullopt},
    {"1000", std::nullopt},
    {" 75", std::nullopt},
};

TEST(jpeg_quality_value_test, is_a_whole_number_from_1_to_100) {
  for (const quality_case& row : quality_cases) {
    // The quotes make the empty text and the leading space visible in a failure message.
    EXPECT_EQ(parse_jpeg_quality(QString::fromUtf8(row.text)), row.quality)
        << '"' << row.text << '"';
  }
}

// Puts the program's name first, as in a real argument list, so the tables hold only what follows
// it.
QStringList command_line(const std::vector<const char*>& arguments) {
  QStringList line{QStringLiteral("quirefold")};
  for (const char* argument : arguments) {
    line << QString::fromUtf8(argument);
  }
  return line;
}

// The error is matched as a prefix, so a row may give just the option and the refused value, or
// more of the message where its wording matters.
struct reduction_case {
  std::vector<const char*> arguments;
  std::optional<float> max_dpi;
  std::optional<int> jpeg_quality;
  const char* error;  // what the error names; null: read
};

// No row names a folder, so options alone must make a readable line. An option left out leaves its
// value empty instead of taking a default. A repeated option is refused even when both values
// agree, as with the two qualities of 5.
const reduction_case reduction_cases[] = {
    {{}, std::nullopt, std::nullopt, nullptr},
    {{"--max-dpi", "150"}, 150.0f, std::nullopt, nullptr},
    {{"--max-dpi", "72.5", "--jpeg-quality", "75"}, 72.5f, 75, nullptr},
    {{"--jpeg-quality", "40"}, std::nullopt, 40, nullptr},
    {{"--max-dpi", "0"}, std::nullopt, std::nullopt, "--max-dpi: \"0\" is not a resolution"},
    {{"--max-dpi", "-3"}, std::nullopt, std::nullopt, "--max-dpi: \"-3\""},
    {{"--max-dpi", "150dpi"}, std::nullopt, std::nullopt, "--max-dpi: \"150dpi\""},
    {{"--jpeg-quality", "0"},
     std::nullopt,
     std::nullopt,
     "--jpeg-quality: \"0\" is not a JPEG quality: give a whole number from 1 to 100"},
    {{"--jpeg-quality", "101"}, std::nullopt, std::nullopt, "--jpeg-quality: \"101\""},
    {{"--jpeg-quality", "good"}, std::nullopt, std::nullopt, "--jpeg-quality: \"good\""},
    {{"--max-dpi", "100", "--max-dpi", "200"},
     std::nullopt,
     std::nullopt,
     "--max-dpi given more than once"},
    {{"--jpeg-quality", "5", "--jpeg-quality", "5"},
     std::nullopt,
     std::nullopt,
     "--jpeg-quality given more than once"},
};

TEST(read_reduction_test, reads_the_options_or_names_the_one_at_fault) {
  for (const reduction_case& row : reduction_cases) {
    const QStringList arguments = command_line(row.arguments);
    const std::string where = arguments.join(u' ').toStdString();
    // Declared anew for each row, so a message from one row cannot satisfy the check of the next.
    QString error;
    const auto options = read_options(arguments, error);
    // A refused line has no options to look into, so it becomes an empty reduction, which is what
    // the error rows expect.
    const std::optional<picture_reduction> reduction =
        options ? std::optional(options->layout.reduction) : std::nullopt;
    if (row.error != nullptr) {
      EXPECT_FALSE(reduction) << where;
      EXPECT_TRUE(error.startsWith(QString::fromUtf8(row.error)))
          << where << ": " << error.toStdString();
      continue;
    }
    // The values are read through the optional below, so an empty one must end the test here. That
    // also leaves the later rows untried.
    ASSERT_TRUE(reduction) << where << ": " << error.toStdString();
    EXPECT_EQ(reduction->max_dpi, row.max_dpi) << where;
    EXPECT_EQ(reduction->jpeg_quality, row.jpeg_quality) << where;
  }
}

struct bilevel_case {
  std::vector<const char*> arguments;
  std::optional<float> k;  // none: not asked for
  const char* error;       // the whole usage error; null: read
};

// A value counts only after an equals sign: in "--bilevel pics" the second word is not taken as
// the factor, which becomes 0.34. An equals sign with nothing after it is refused and does not
// fall back to 0.34. Both limits, 0.01 and 1, are accepted, and ".2" needs no leading zero, but
// "1e-1" is refused although its value 0.1 is in range. The bare form and the form with a value
// count as the same option when looking for repeats.
const bilevel_case bilevel_cases[] = {
    {{"pics"}, std::nullopt, nullptr},
    {{"--bilevel", "pics"}, 0.34f, nullptr},
    {{"--bilevel=0.5", "pics"}, 0.5f, nullptr},
    {{"--bilevel=.2"}, 0.2f, nullptr},
    {{"--bilevel=1"}, 1.0f, nullptr},
    {{"--bilevel=0.01"}, 0.01f, nullptr},
    {{"--bilevel=0"},
     std::nullopt,
     "--bilevel: \"0\" is not a threshold factor: give a number from 0.01 to 1"},
    {{"--bilevel=1.5"},
     std::nullopt,
     "--bilevel: \"1.5\" is not a threshold factor: give a number from 0.01 to 1"},
    {{"--bilevel=-0.3"},
     std::nullopt,
     "--bilevel: \"-0.3\" is not a threshold factor: give a number from 0.01 to 1"},
    {{"--bilevel=dark"},
     std::nullopt,
     "--bilevel: \"dark\" is not a threshold factor: give a number from 0.01 to 1"},
    {{"--bilevel="},
     std::nullopt,
     "--bilevel: \"\" is not a threshold factor: give a number from 0.01 to 1"},
    {{"--bilevel=1e-1"},
     std::nullopt,
     "--bilevel: \"1e-1\" is not a threshold factor: give a number from 0.01 to 1"},
    {{"--bilevel", "--bilevel=0.3"}, std::nullopt, "--bilevel given more than once"},
};

TEST(read_bilevel_test, reads_the_factor_or_names_the_value_at_fault) {
  for (const bilevel_case& row : bilevel_cases) {
    const QStringList arguments = command_line(row.arguments);
    const std::string where = arguments.join(u' ').toStdString();
    QString error;
    const auto options = read_options(arguments, error);
    if (row.error != nullptr) {
      EXPECT_FALSE(options) << where;
      // Compared whole, unlike the prefix match for the reduction options, so any change to the
      // wording of these messages must be made in the table too.
      EXPECT_EQ(error, QString::fromUtf8(row.error)) << where;
      continue;
    }
    ASSERT_TRUE(options) << where << ": " << error.toStdString();
    // The comparison is exact, with no tolerance: the factor read from text must be the same float
    // as the literal in the row. A line without the option must give an empty value, not 0.34.
    EXPECT_EQ(options->bilevel, row.k) << where;
  }
}

}  // namespace
}  // namespace quirefold::testing
