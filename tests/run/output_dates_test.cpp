// The output is dated by the run, or by SOURCE_DATE_EPOCH in UTC so that
// it can be made again byte for byte; a value that is not a count of
// seconds refuses the run before it writes anything.

#include "assembly/run/pdf_assembly.h"

#include "conformance_fixtures.h"
#include "support.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

namespace quirefold::testing {
namespace {

// The text at `path` from the trailer of `pdf`.
std::string info_text(pdf_document* pdf, const char* path) {
  // The path is walked from the trailer one key at a time, so "Info/ModDate" is the ModDate entry
  // of the Info dictionary. MuPDF gives the text as UTF-8, and the returned std::string holds its
  // own copy, which outlives the document.
  return mupdf_call([&](fz_context* ctx) {
    return pdf_to_text_string(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), path));
  });
}

// The XMP packet of `pdf`.
QByteArray xmp_of(pdf_document* pdf) {
  // pdf_load_stream undoes the stream's filters, so the packet can be searched as plain text even
  // where the PDF holds it compressed.
  const buffer_owner data(mupdf_call([&](fz_context* ctx) {
    return pdf_load_stream(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Metadata"));
  }));
  // Copied out, because the owner drops MuPDF's buffer when the function returns.
  return QByteArray(reinterpret_cast<const char*>(data->data), qsizetype(data->len));
}

// Goes through the overload that takes options. The author is the one option set here; the rest
// keep their defaults.
void bind_with(const QString& folder, const QString& output, size_t memory_budget) {
  run_options options;
  options.author = QStringLiteral("Ann");
  run_progress progress;
  bind_folder(folder, output, progress, options, memory_budget);
}

// One value of SOURCE_DATE_EPOCH and the same second written in both notations: 1700000000 is
// 22:13:20 UTC on 14 November 2023.
struct dated_case {
  const char* name;
  const char* epoch;
  // A budget of 1 byte makes the run write its output in parts instead of building it in memory.
  size_t memory_budget;
  const char* pdf_date;  // Info's
  const char* iso_date;  // XMP's, and what poppler reads
};

class output_dates_test : public ::testing::TestWithParam<dated_case> {};

TEST_P(output_dates_test, are_those_of_source_date_epoch_in_utc) {
  const dated_case& c = GetParam();
  // A named object, so that it lives to the end of the test. It has to exist before the run
  // starts, since the run takes its dates from the variable.
  const fixed_output_time dated(c.epoch);
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_image(pics + QStringLiteral("/1.png"), 40, 30, "PNG");
  write_image(pics + QStringLiteral("/2.png"), 30, 40, "PNG");
  const QString output = dir.file(QStringLiteral("dated.pdf"));
  bind_with(pics, output, c.memory_budget);

  run_program(QStringLiteral("qpdf"), {QStringLiteral("--check"), output});
  const pdf_owner pdf = open_pdf_file(output);
  EXPECT_EQ(info_text(pdf.get(), "Info/CreationDate"), c.pdf_date);
  EXPECT_EQ(info_text(pdf.get(), "Info/ModDate"), c.pdf_date);
  const QByteArray xmp = xmp_of(pdf.get());
  // Tags and value are looked for as one string, so a date with other digits, another zone or a
  // space beside it does not match.
  for (const char* property : {"xmp:CreateDate", "xmp:ModifyDate", "xmp:MetadataDate"}) {
    EXPECT_TRUE(xmp.contains(QByteArray("<") + property + ">" + c.iso_date + "</" + property + ">"))
        << property << " in " << xmp.toStdString();
  }
  // With -isodates pdfinfo prints ISO 8601 dates, which can be compared with iso_date whatever the
  // locale.
  const QString info = QString::fromUtf8(
      run_program(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), output}));
  for (const char* key : {"CreationDate", "ModDate"}) {
    // The line breaks on both sides tie the match to a whole line, and " +" takes the spaces
    // pdfinfo aligns its columns with.
    const QRegularExpression line(QStringLiteral("\n%1: +%2\n").arg(key, c.iso_date));
    EXPECT_TRUE(line.match(info).hasMatch()) << key << " in " << info.toStdString();
  }
}

// The last two rows are the ends of the accepted range: 0 has to count as a date, not as unset,
// and 253402300799 is the last second of the year 9999, the most that four digits of a year can
// hold.
INSTANTIATE_TEST_SUITE_P(
    epochs, output_dates_test,
    ::testing::Values(
        dated_case{"in_memory", "1700000000", default_memory_budget, "D:20231114221320Z",
                   "2023-11-14T22:13:20Z"},
        // Written in parts: dated from the first part on.
        dated_case{"spooled", "1700000000", 1, "D:20231114221320Z", "2023-11-14T22:13:20Z"},
        dated_case{"the_first_second", "0", default_memory_budget, "D:19700101000000Z",
                   "1970-01-01T00:00:00Z"},
        dated_case{"the_last_second_a_pdf_date_holds", "253402300799", default_memory_budget,
                   "D:99991231235959Z", "9999-12-31T23:59:59Z"}),
    [](const auto& info) { return std::string(info.param.name); });

class bad_epoch_test : public ::testing::TestWithParam<const char*> {};

// The check has to come before the run creates a file, so this looks at both the message and the
// folder.
TEST_P(bad_epoch_test, refuses_the_run_and_writes_nothing) {
  const fixed_output_time dated(GetParam());
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_image(pics + QStringLiteral("/1.png"), 40, 30, "PNG");
  const QString output = dir.file(QStringLiteral("refused.pdf"));
  // Stays in place if nothing is thrown, so a run that accepts the value fails the comparison
  // below.
  std::string report = "no failure";
  try {
    bind_with(pics, output, default_memory_budget);
  } catch (const std::exception& failure) {
    report = failure.what();
  }
  EXPECT_EQ(report, "SOURCE_DATE_EPOCH is \"" + std::string(GetParam()) +
                        "\", which is not a count of seconds since 1970 up to the year 9999: "
                        "unset it or give one, such as \"date +%s\" prints");
  // Neither the output nor a temporary file may lie beside the pictures' folder.
  EXPECT_EQ(dir.names(), QStringList{QStringLiteral("pics")});
}

// Signs, fractions, spaces, a line break, exponents and hexadecimal are forms that a lenient
// number parser would take. 253402300800 is one second past the year 9999, and the twenty nines
// overflow 64 bits.
INSTANTIATE_TEST_SUITE_P(values, bad_epoch_test,
                         ::testing::Values("-1", "+5", "1.5", " 1700000000", "1700000000\n", "1e9",
                                           "0x10", "253402300800", "99999999999999999999",
                                           "yesterday"),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

// Unset, the run's own time, with the offset from UTC it has here.
TEST(output_dates, without_source_date_epoch_are_the_runs_time) {
  // The empty string stands for no value, so the run falls back on the clock.
  const fixed_output_time dated("");
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_image(pics + QStringLiteral("/1.png"), 40, 30, "PNG");
  const QString output = dir.file(QStringLiteral("now.pdf"));
  // The clock is read on both sides of the run. The bounds below include both ends, as dates hold
  // whole seconds and the run may start and finish within one.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  bind_with(pics, output, default_memory_budget);
  const qint64 after = QDateTime::currentSecsSinceEpoch();

  const pdf_owner pdf = open_pdf_file(output);
  const QString date = QString::fromStdString(info_text(pdf.get(), "Info/CreationDate"));
  // Fourteen digits, then Z or an offset with an apostrophe after the hours and after the minutes,
  // as in +02'00'.
  const QRegularExpression form(QStringLiteral("^D:(\\d{14})(Z|[+-]\\d\\d'\\d\\d')$"));
  const QRegularExpressionMatch match = form.match(date);
  ASSERT_TRUE(match.hasMatch()) << date.toStdString();
  // Rebuilt as ISO 8601 for Qt to parse: 20231114221320 with +02'00' becomes
  // 2023-11-14T22:13:20+02:00. left(3) takes the sign and hours, and mid(4, 2) steps over the
  // apostrophe to the minutes.
  QString iso = match.captured(1);
  iso = iso.left(4) + '-' + iso.mid(4, 2) + '-' + iso.mid(6, 2) + 'T' + iso.mid(8, 2) + ':' +
        iso.mid(10, 2) + ':' + iso.mid(12, 2);
  const QString zone = match.captured(2);
  iso += zone == QLatin1String("Z") ? zone : zone.left(3) + ':' + zone.mid(4, 2);
  const QDateTime read = QDateTime::fromString(iso, Qt::ISODate);
  ASSERT_TRUE(read.isValid()) << iso.toStdString();
  EXPECT_GE(read.toSecsSinceEpoch(), before);
  EXPECT_LE(read.toSecsSinceEpoch(), after);
  EXPECT_EQ(read.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
  EXPECT_EQ(info_text(pdf.get(), "Info/ModDate"), date.toStdString());
  // XMP has to state the same second with the same offset as Info, not the same moment turned into
  // UTC.
  EXPECT_TRUE(xmp_of(pdf.get()).contains(("<xmp:CreateDate>" + iso + "</xmp:CreateDate>").toUtf8()))
      << xmp_of(pdf.get()).toStdString();
}

}  // namespace
}  // namespace quirefold::testing
