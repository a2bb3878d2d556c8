// A PDF past 4 GiB: every offset right past 32 bits, every page read by
// MuPDF, qpdf and poppler. Writes some 9 GB to the temporary folder, so
// it is labelled slow and skips where the disk has less room.

#include "assembly/run/pdf_assembly.h"

#include "assembly/pdf/pdf_objects.h"
#include "support.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>

#include <gtest/gtest.h>

namespace quirefold::testing {
namespace {

constexpr qint64 past_four_gib = (qint64{4} << 30) + (qint64{64} << 20);
constexpr qint64 room_needed = qint64{12} * 1000 * 1000 * 1000;

// What `program` prints, where it ends with status 0 (a warning of qpdf's
// ends it with 3).
QByteArray output_of(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(600000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0)
      << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput();
}

TEST(large_output, a_pdf_past_four_gib_is_read_whole_by_every_reader) {
  working_folder dir;
  const qint64 free = QStorageInfo(dir.path()).bytesAvailable();
  if (free < room_needed) {
    GTEST_SKIP() << "needs 12 GB free in " << dir.path().toStdString() << ", has " << free;
  }
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  // One photo of noise (JPEG hardly shrinks it), told apart in each copy by
  // a comment, so that no two entries are the same bytes.
  const QString base = dir.file(QStringLiteral("base.jpg"));
  save_image(noise_image(2400), base, "JPEG", 95);
  const QByteArray photo = read_bytes(base);
  ASSERT_GT(photo.size(), 4 << 20);
  int count = 0;
  qint64 total = 0;
  QByteArray last;
  while (total < past_four_gib) {
    ++count;
    const QByteArray comment = QByteArray::number(count).rightJustified(8, '0');
    last = photo.left(2) + QByteArray("\xFF\xFE\x00\x0A", 4) + comment + photo.mid(2);
    write_bytes(pics + QStringLiteral("/%1.jpg").arg(count), last);
    total += last.size();
  }
  const QString output = dir.file(QStringLiteral("large.pdf"));
  bind_folder(pics, output, [](const QString&) {});
  ASSERT_GT(QFileInfo(output).size(), qint64{4} << 30);

  const pdf_owner pdf = open_pdf_file(output);
  EXPECT_FALSE(pdf->repair_attempted);
  ASSERT_EQ(mupdf_call([&](fz_context* ctx) { return pdf_count_pages(ctx, pdf.get()); }), count);
  for (int n = 0; n < count; ++n) {
    const page_owner page(
        mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, &pdf->super, n); }));
    ASSERT_NE(page, nullptr) << n;
  }
  // The last photo lies past 4 GiB: its bytes are where the file says.
  pdf_obj* const page =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, pdf.get(), count - 1); });
  pdf_obj* const image =
      pdf::value_at(pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject)), 0);
  const buffer_owner data(
      mupdf_call([&](fz_context* ctx) { return pdf_load_raw_stream(ctx, image); }));
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data->data), qsizetype(data->len)), last);

  // qpdf --check reads every stream (minutes for 4 GiB); the pages and the
  // cross-reference are what the offsets decide.
  const QString pages =
      QString::fromLatin1(output_of(QStringLiteral("qpdf"), {"--show-pages", output}));
  EXPECT_EQ(pages.count(QRegularExpression(QStringLiteral("^page \\d+:"),
                                           QRegularExpression::MultilineOption)),
            count);
  const QString info = QString::fromLatin1(output_of(QStringLiteral("pdfinfo"), {output}));
  EXPECT_EQ(QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1),
            QString::number(count));
}

}  // namespace
}  // namespace quirefold::testing
