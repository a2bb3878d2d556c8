// Runs whose output is written out in parts as it grows (a memory budget
// smaller than the folder): the same pages in one valid PDF, and every
// failure on the way leaves the earlier output as it was.

#include "assembly/run/pdf_assembly.h"

#include "assembly/base/interruption.h"
#include "assembly/pdf/document_info.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/pdf/pdf_save.h"
#include "conformance_fixtures.h"
#include "support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <random>

namespace quirefold::testing {
namespace {

// Every entry is written out as soon as it is added.
constexpr size_t tiny_budget = 1;

// Each page gets its own height, 101 for 1.jpg up to 112 for 12.jpg, so a list of heights shows
// which page stands where. The names carry no leading zeros: sorted as plain text, 10.jpg would
// come before 2.jpg and the heights would no longer rise by one.
std::vector<std::pair<QString, int>> numbered_pages(int count) {
  std::vector<std::pair<QString, int>> pages;
  for (int n = 1; n <= count; ++n) {
    pages.emplace_back(QStringLiteral("%1.jpg").arg(n), 100 + n);
  }
  return pages;
}

// Hidden entries are listed too, so a leftover whose name starts with a dot is also found. Only
// surplus names come back: an expected name that is absent goes unnoticed, and subfolders are not
// searched.
QStringList others_than(const QString& folder, const QStringList& expected) {
  QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : expected) {
    names.removeAll(name);
  }
  return names;
}

// The ASSERT macros return from this helper alone, so a calling test goes on after a fatal failure
// here.
void expect_qpdf_finds_clean(const QString& pdf) {
  const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
  ASSERT_FALSE(qpdf.isEmpty()) << "qpdf is installed by scripts/setup";
  QProcess check;
  // qpdf writes its warnings to standard error; unmerged, readAll would give standard output only
  // and the search for WARNING would miss them.
  check.setProcessChannelMode(QProcess::MergedChannels);
  check.start(qpdf, {QStringLiteral("--check"), pdf});
  ASSERT_TRUE(check.waitForFinished(60000));
  const QString report = QString::fromUtf8(check.readAll());
  EXPECT_EQ(check.exitCode(), 0) << report.toStdString();
  EXPECT_FALSE(report.contains(QStringLiteral("WARNING"))) << report.toStdString();
}

// While a run writes, its new file lies beside the target under a dot
// name, which file managers do not show; afterwards nothing is left.
TEST(spooled_run, the_file_in_the_making_has_a_dot_name_beside_the_target) {
  for (const QString& target : {QStringLiteral("vellumjoin..pdf"), QStringLiteral("book.pdf")}) {
    working_folder dir;
    const QString pics = dir.make_folder(QStringLiteral("pics"));
    write_pages(pics, numbered_pages(3));
    QStringList seen;
    bind_folder(
        pics, dir.file(target),
        [&](const QString&) { seen.append(others_than(dir.path(), {QStringLiteral("pics")})); },
        tiny_budget);
    ASSERT_EQ(seen.size(), 3);
    for (const QString& name : seen) {
      EXPECT_TRUE(name.startsWith(QLatin1Char('.') + target + QLatin1Char('.')))
          << name.toStdString();
      EXPECT_EQ(name.size(), target.size() + 8) << name.toStdString();
    }
    EXPECT_EQ(others_than(dir.path(), {QStringLiteral("pics")}), QStringList{target});
  }
}

TEST(spooled_run, gives_the_same_pages_in_one_pdf_that_qpdf_finds_clean) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_pages(pics, numbered_pages(12));
  const QString whole = dir.file(QStringLiteral("whole.pdf"));
  const QString spooled = dir.file(QStringLiteral("spooled.pdf"));
  bind_folder(pics, whole, [](const QString&) {});
  bind_folder(
      pics, spooled, [](const QString&) {}, tiny_budget);

  EXPECT_EQ(page_heights(spooled), page_heights(whole));
  std::vector<double> expected;
  for (int n = 1; n <= 12; ++n) {
    expected.push_back(100 + n);
  }
  EXPECT_EQ(page_heights(spooled), expected);
  // Each part took the place of the cross-reference before it: one, at
  // the end, lists every object.
  EXPECT_EQ(read_bytes(spooled).count("startxref"), 1);
  // The JPEG data is still the files' own.
  const pdf_owner pdf = open_pdf_file(spooled);
  const auto images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 12u);
  EXPECT_EQ(images[4].raw, read_bytes(pics + QStringLiteral("/5.jpg")));

  expect_qpdf_finds_clean(spooled);
  EXPECT_TRUE(others_than(dir.path(), {QStringLiteral("pics"), QStringLiteral("whole.pdf"),
                                       QStringLiteral("spooled.pdf")})
                  .isEmpty());
}

// Photos larger than one block of the save: their data goes from the entry
// file to the output inside the system, at the right place in each part.
TEST(spooled_run, large_photos_go_in_byte_for_byte_in_one_part_and_in_many) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  // A fixed seed gives the same pixels, and so the same file sizes, in every run of the test.
  std::mt19937 engine(3);
  std::vector<QByteArray> files;
  for (int n = 1; n <= 5; ++n) {
    // Random pixels compress badly, which is what makes the files big enough: at 400 × 301 the
    // JPEG needs about 1.09 bytes a pixel to pass the 131072 checked below.
    QImage noise(400, 300 + n, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
      for (int x = 0; x < noise.width(); ++x) {
        noise.setPixel(x, y, engine() & 0xFFFFFF);
      }
    }
    const QString path = pics + QStringLiteral("/%1.jpg").arg(n);
    save_image(noise, path, "JPEG", 95);
    files.push_back(read_bytes(path));
    ASSERT_GT(files.back().size(), 1 << 17) << "larger than a block of the save";
  }
  for (const size_t budget : {default_memory_budget, tiny_budget}) {
    const QString output = dir.file(QStringLiteral("out%1.pdf").arg(budget));
    bind_folder(
        pics, output, [](const QString&) {}, budget);
    const pdf_owner pdf = open_pdf_file(output);
    const auto images = pdf_images(pdf.get());
    ASSERT_EQ(images.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(images[i].raw, files[i]) << "page " << i + 1 << ", budget " << budget;
    }
    expect_qpdf_finds_clean(output);
  }
}

TEST(spooled_run, a_failure_late_in_the_run_leaves_the_earlier_output_and_no_temporary_file) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_pages(pics, numbered_pages(20));
  // This must follow write_pages, which would otherwise put a good picture here. Fourteen good
  // entries come first, so with the tiny budget parts of the output are already written when the
  // run fails.
  write_bytes(pics + QStringLiteral("/15.jpg"), QByteArray("not an image at all"));
  const QString target = dir.file(QString::fromLatin1(output_file_name));
  const QByteArray earlier = make_pdf({{5, 5}});
  write_bytes(target, earlier);

  // Stays as it is if nothing is thrown, so a run that wrongly succeeds fails the search for the
  // path below and prints this text.
  std::string report = "no failure";
  try {
    bind_folder(
        pics, target, [](const QString&) {}, tiny_budget);
  } catch (const std::exception& failure) {
    report = failure.what();
  }
  EXPECT_NE(report.find(QDir::toNativeSeparators(pics + QStringLiteral("/15.jpg")).toStdString()),
            std::string::npos)
      << report;
  EXPECT_EQ(read_bytes(target), earlier);
  EXPECT_EQ(
      others_than(dir.path(), {QStringLiteral("pics"), QString::fromLatin1(output_file_name)}),
      QStringList{});
}

TEST(spooled_run, the_new_file_gets_the_permissions_of_the_one_it_replaces) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_pages(pics, numbered_pages(3));
  const QString target = dir.file(QString::fromLatin1(output_file_name));
  write_bytes(target, make_pdf({{5, 5}}));
  // Mode 0664. Qt reports the current user's rights as User flags beside the Owner ones, so both
  // are listed for the exact comparison below. Group write is a bit that a common umask of 022
  // takes from a newly created file, so default permissions would show.
  const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                      QFileDevice::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(target, shared));
  bind_folder(
      pics, target, [](const QString&) {}, tiny_budget);
  EXPECT_EQ(QFileInfo(target).permissions(), shared);
  // Three pages instead of the earlier single one show that the file was really replaced, since an
  // untouched target would pass the permission check as well.
  EXPECT_EQ(page_heights(target).size(), 3u);
}

// The form a file past ten-digit offsets gets, made on a small one: each
// part read back, added to and written again, and the file whole in every
// reader.
TEST(spooled_run, parts_ending_in_a_cross_reference_stream_are_read_back_whole) {
  working_folder dir;
  const QString target = dir.file(QStringLiteral("streamed.pdf"));
  pdf_spool spool;
  spool.target = target;
  spool.form = xref_form::stream;
  pdf_owner doc = new_pdf_document();
  std::vector<double> heights;
  for (int part = 1; part <= 3; ++part) {
    for (int page = 1; page <= 2; ++page) {
      const float height = static_cast<float>(100 * part + page);
      add_drawn_page(doc.get(), fz_rect{0, 0, 50, height}, [](fz_device*) {});
      heights.push_back(height);
    }
    write_spooled(doc.get(), spool);
    doc = reopen_spooled(spool);
    ASSERT_EQ(pdf::claimed_pages(doc.get()), 2 * part);
  }
  // The trailer of a document read back from a stream is that stream's
  // dictionary: a title put there must not write the stream again.
  set_document_metadata(doc.get(), {QStringLiteral("streamed"), {}, {}, {}, {}});
  write_spooled(doc.get(), spool);
  doc.reset();
  commit_spool(spool);

  const QByteArray bytes = read_bytes(target);
  EXPECT_EQ(bytes.count("startxref"), 1);
  EXPECT_TRUE(bytes.contains("/Type/XRef")) << "a stream, not a table";
  EXPECT_FALSE(bytes.contains("\nxref\n"));
  const pdf_owner pdf = open_pdf_file(target);
  EXPECT_FALSE(pdf->repair_attempted);
  EXPECT_EQ(page_heights(target), heights);
  const char* title = mupdf_call([&](fz_context* ctx) {
    return pdf_to_text_string(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, pdf.get()), "Info/Title"));
  });
  EXPECT_STREQ(title, "streamed");
  expect_qpdf_finds_clean(target);
  EXPECT_TRUE(run_program(QStringLiteral("pdfinfo"), {target}).contains("Pages:           6"));
}

// A stop asked for while the output is written is the stop it is, not a
// failure to write, and the new file goes.
TEST(spooled_run, a_stop_during_the_save_is_a_stop_and_leaves_no_file) {
  working_folder dir;
  const QString target = dir.file(QStringLiteral("stopped.pdf"));
  {
    pdf_spool spool;
    spool.target = target;
    const pdf_owner doc = new_pdf_document();
    add_drawn_page(doc.get(), fz_rect{0, 0, 50, 50}, [](fz_device*) {});
    request_interruption();
    EXPECT_THROW(write_spooled(doc.get(), spool), run_interrupted);
    clear_interruption_request();
  }
  EXPECT_EQ(dir.names(), QStringList());
}

}  // namespace
}  // namespace quirefold::testing
