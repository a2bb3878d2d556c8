// Runs with text recognition: pages drawn here from known text (Chinese in
// Noto Sans and Serif CJK, English, both mixed, vertical Chinese, a noisy
// scan) are bound with an invisible text layer, which poppler's pdftotext
// and MuPDF read back. The text must be right within a small error rate,
// with no space between two Chinese characters, single spaces between
// words, each character's box on its ink, and the page as it was.

#include "assembly/pdf/pdf_objects.h"
#include "assembly/recognition/page_recognition.h"
#include "assembly/run/pdf_assembly.h"
#include "platform/language_data.h"

#include "linux_thread_limit.h"
#include "support.h"
#include "text_pages.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace quirefold::testing {
namespace {

bool is_han(uint code) { return code >= 0x4E00 && code <= 0x9FFF; }

// The places in `text` where a space stands between two Chinese characters.
QStringList spaced_han(const QString& text) {
  QStringList found;
  const QList<uint> codes = text.toUcs4();
  for (qsizetype i = 1; i + 1 < codes.size(); ++i) {
    if (codes[i] == ' ' && is_han(codes[i - 1]) && is_han(codes[i + 1])) {
      found << QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.data() + i - 1), 3);
    }
  }
  return found;
}

// The share of read characters whose box centre lies on a drawn character
// of the same code, within a quarter of its size.
double share_on_ink(const std::vector<read_char>& read, const std::vector<drawn_glyph>& drawn) {
  int counted = 0;
  int on_ink = 0;
  for (const read_char& c : read) {
    if (QChar::isSpace(c.code)) {
      continue;
    }
    ++counted;
    const QPointF centre = c.box.center() / points_per_pixel;
    const bool found = std::any_of(drawn.begin(), drawn.end(), [&](const drawn_glyph& glyph) {
      const double dx = glyph.box.width() / 4;
      const double dy = glyph.box.height() / 4;
      return glyph.code == c.code && glyph.box.adjusted(-dx, -dy, dx, dy).contains(centre);
    });
    on_ink += found ? 1 : 0;
  }
  return counted == 0 ? 0 : static_cast<double>(on_ink) / counted;
}

run_options recognising(const QString& languages) {
  run_options options;
  options.recognition_languages = languages;
  return options;
}

void bind(const QString& folder, const QString& output, const run_options& options,
          size_t budget = default_memory_budget) {
  run_progress progress;
  bind_folder(folder, output, progress, options, budget);
}

struct recognised_case {
  const char* name;
  // Drawn only for the test that reads it: registering the tests draws
  // nothing.
  text_page (*page)();
  const char* languages;
  double most_errors;   // the character error rate allowed, in both readers
  double least_on_ink;  // the share of characters read on their ink, 0: unchecked
};

class text_layer_run : public ::testing::TestWithParam<int> {};

const recognised_case cases[] = {
    {"chinese_sans", [] { return horizontal_page(chinese, QStringLiteral("Noto Sans CJK SC")); },
     "chi_sim+eng", 0.03, 0.95},
    {"chinese_serif", [] { return horizontal_page(chinese, QStringLiteral("Noto Serif CJK SC")); },
     "chi_sim+eng", 0.03, 0.95},
    {"english", [] { return horizontal_page(english, QStringLiteral("Noto Serif")); },
     "chi_sim+eng", 0.03, 0.95},
    {"mixed", [] { return horizontal_page(mixed, QStringLiteral("Noto Sans CJK SC")); },
     "chi_sim+eng", 0.03, 0.95},
    // The vertical model misreads a few characters of this page, and a
    // character it adds shifts the rest of its column.
    {"vertical", [] { return vertical_page(poem, QStringLiteral("Noto Serif CJK SC")); },
     "chi_sim_vert", 0.15, 0.80},
    {"noisy_scan",
     [] {
       text_page noisy = horizontal_page(chinese, QStringLiteral("Noto Serif CJK SC"));
       noisy.image = scanned(noisy.image);
       return noisy;
     },
     "chi_sim+eng", 0.06, 0},
};

TEST_P(text_layer_run, reads_back_right_in_both_readers) {
  const recognised_case& c = cases[GetParam()];
  SCOPED_TRACE(c.name);
  const text_page page = c.page();
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  save_image(page.image, pics + QStringLiteral("/1.png"), "PNG");
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, recognising(QString::fromLatin1(c.languages)));

  std::vector<read_char> chars;
  const QString by_mupdf = mupdf_text(output, 0, &chars);
  const QString by_poppler = pdftotext(output);
  EXPECT_LE(error_rate(page.text, by_mupdf), c.most_errors) << by_mupdf.toStdString();
  EXPECT_LE(error_rate(page.text, by_poppler), c.most_errors) << by_poppler.toStdString();
  EXPECT_EQ(spaced_han(by_mupdf), QStringList()) << by_mupdf.toStdString();
  EXPECT_EQ(spaced_han(by_poppler), QStringList()) << by_poppler.toStdString();
  // Words keep a single space between them.
  EXPECT_FALSE(by_poppler.contains(QStringLiteral("  "))) << by_poppler.toStdString();
  if (c.least_on_ink > 0) {
    EXPECT_GE(share_on_ink(chars, page.glyphs), c.least_on_ink);
  }
  std::printf("[ measured ] %s: error rate %.4f (MuPDF), %.4f (pdftotext)\n", c.name,
              error_rate(page.text, by_mupdf), error_rate(page.text, by_poppler));
}

INSTANTIATE_TEST_SUITE_P(pages, text_layer_run,
                         ::testing::Range(0, static_cast<int>(std::size(cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(cases[info.param].name);
                         });

// A folder "pics" of `dir` with one page of English, 1.png.
QString english_folder(const working_folder& dir) {
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  save_image(horizontal_page(english, QStringLiteral("Noto Sans")).image,
             pics + QStringLiteral("/1.png"), "PNG");
  return pics;
}

TEST(text_layer, words_of_latin_text_keep_one_space_each) {
  working_folder dir;
  const QString pics = english_folder(dir);
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, recognising(QStringLiteral("eng")));
  const QStringList read = pdftotext(output)
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               .filter(QRegularExpression(QStringLiteral("\\S")));
  ASSERT_EQ(read.size(), english.size());
  for (qsizetype i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].trimmed().split(QLatin1Char(' ')).size(),
              english[i].split(QLatin1Char(' ')).size())
        << read[i].toStdString();
  }
}

// The layer draws nothing, and the picture's data is carried as it was.
TEST(text_layer, leaves_the_page_as_it_was) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  const text_page page = horizontal_page(mixed, QStringLiteral("Noto Sans CJK SC"));
  save_image(page.image, pics + QStringLiteral("/1.jpg"), "JPEG", 90);
  save_image(page.image, pics + QStringLiteral("/2.png"), "PNG");
  const QString plain = dir.file(QStringLiteral("plain.pdf"));
  const QString searchable = dir.file(QStringLiteral("searchable.pdf"));
  bind(pics, plain, run_options{});
  bind(pics, searchable, recognising(QStringLiteral("chi_sim+eng")));

  const pdf_owner before = open_pdf_file(plain);
  const pdf_owner after = open_pdf_file(searchable);
  for (int number = 0; number < 2; ++number) {
    EXPECT_EQ(render_page(before.get(), number, 1240), render_page(after.get(), number, 1240))
        << "page " << number + 1;
  }
  const std::vector<pdf_image> images = pdf_images(after.get());
  ASSERT_EQ(images.size(), 2u);
  const auto jpeg = std::find_if(images.begin(), images.end(), [](const pdf_image& image) {
    return image.filter == "DCTDecode";
  });
  ASSERT_NE(jpeg, images.end());
  EXPECT_EQ(jpeg->raw, read_bytes(pics + QStringLiteral("/1.jpg")));
  EXPECT_EQ(page_sizes(before.get()), page_sizes(after.get()));
  EXPECT_FALSE(mupdf_text(searchable, 1).trimmed().isEmpty());
}

// A document's pages bring their own text and get none.
TEST(text_layer, documents_get_none) {
  working_folder dir;
  const QString pics = english_folder(dir);
  write_bytes(pics + QStringLiteral("/2.pdf"), make_pdf({QSizeF(200, 100)}));
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, recognising(QStringLiteral("eng")));
  const QString document_page = mupdf_text(output, 1);
  EXPECT_FALSE(document_page.contains(QStringLiteral("quick")));
  const pdf_owner doc = open_pdf_file(output);
  pdf_obj* const second =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc.get(), 1); });
  pdf_obj* const fonts = pdf::get(pdf::get(second, PDF_NAME(Resources)), PDF_NAME(Font));
  EXPECT_EQ(mupdf_call([&](fz_context* ctx) { return pdf_dict_gets(ctx, fonts, "TextLayer"); }),
            nullptr);
}

// The file is the same whichever worker finishes first, and whether or not
// the run writes out what it has on the way.
TEST(text_layer, same_file_every_time_and_across_written_parts) {
  const fixed_output_time dated;
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  for (int i = 1; i <= 6; ++i) {
    const QString family = i % 2 == 0 ? QStringLiteral("Noto Sans") : QStringLiteral("Noto Serif");
    save_image(horizontal_page(english, family).image, pics + QStringLiteral("/%1.png").arg(i),
               "PNG");
  }
  const QString first = dir.file(QStringLiteral("first.pdf"));
  const QString second = dir.file(QStringLiteral("second.pdf"));
  const QString spooled = dir.file(QStringLiteral("spooled.pdf"));
  bind(pics, first, recognising(QStringLiteral("eng")));
  bind(pics, second, recognising(QStringLiteral("eng")));
  EXPECT_EQ(read_bytes(first), read_bytes(second));
  bind(pics, spooled, recognising(QStringLiteral("eng")), 1);
  for (int number = 0; number < 6; ++number) {
    EXPECT_TRUE(mupdf_text(spooled, number).contains(QStringLiteral("quick")))
        << "page " << number + 1;
  }
}

// The document of `dir`'s "plain.pdf": two pages of English bound without
// text, for a page_recognition to be handed.
pdf_owner plain_english_pages(const working_folder& dir) {
  const QString pics = english_folder(dir);
  QFile::copy(pics + QStringLiteral("/1.png"), pics + QStringLiteral("/2.png"));
  const QString plain = dir.file(QStringLiteral("plain.pdf"));
  bind(pics, plain, run_options{});
  return open_pdf_file(plain);
}

// As a user limited to few processes (`prlimit --nproc`) runs it: the
// pages are read on the workers that did start, or on the run's own
// thread where none could.
class text_layer_with_few_threads : public ::testing::TestWithParam<int> {};

TEST_P(text_layer_with_few_threads, reads_every_page) {
  const int allowed = GetParam();
  working_folder dir;
  const pdf_owner doc = plain_english_pages(dir);
  int refused = 0;
  {
    const thread_limit limit(allowed);
    worker_pool pool;
    page_recognition recognition(pool, QStringLiteral("eng"), language_data_folder());
    recognition.add_pages(doc.get(), 0, 2, QStringLiteral("1.png"));
    recognition.finish(doc.get());
    EXPECT_EQ(recognition.pages_done(), 2);
    refused = limit.refused();
  }
  if (std::thread::hardware_concurrency() > static_cast<unsigned>(allowed)) {
    EXPECT_GT(refused, 0) << "every worker started: the limit was not met";
  }
  const QString searchable = dir.file(QStringLiteral("searchable.pdf"));
  write_bytes(searchable, pdf_bytes(doc.get()));
  for (int number = 0; number < 2; ++number) {
    EXPECT_TRUE(mupdf_text(searchable, number).contains(QStringLiteral("quick")))
        << "page " << number + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(started, text_layer_with_few_threads, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "_threads";
                         });

// A run that fails or is stopped drops its recognition with pages in
// flight: the workers stop in the middle of them, and nothing more is
// written. Under ThreadSanitizer it also checks that the stop is safe to
// set while the recognizers ask for it.
TEST(text_layer, dropped_with_pages_in_flight_writes_none_of_them) {
  working_folder dir;
  const pdf_owner doc = plain_english_pages(dir);
  {
    worker_pool pool;
    page_recognition recognition(pool, QStringLiteral("eng"), language_data_folder());
    recognition.add_pages(doc.get(), 0, 2, QStringLiteral("1.png"));
    EXPECT_EQ(recognition.pages_in_flight(), 2);
  }
  const QString dropped = dir.file(QStringLiteral("dropped.pdf"));
  write_bytes(dropped, pdf_bytes(doc.get()));
  for (int number = 0; number < 2; ++number) {
    EXPECT_TRUE(mupdf_text(dropped, number).trimmed().isEmpty()) << "page " << number + 1;
  }
}

// Languages that cannot be loaded fail the run at its first picture, named,
// and the earlier output stays.
TEST(text_layer, a_language_that_cannot_be_loaded_fails_the_run_naming_the_entry) {
  working_folder dir;
  const QString pics = english_folder(dir);
  const QString output = dir.file(QStringLiteral("out.pdf"));
  write_bytes(output, QByteArrayLiteral("earlier"));
  try {
    bind(pics, output, recognising(QStringLiteral("no_such_language")));
    FAIL() << "the run went through";
  } catch (const std::exception& failure) {
    const QString message = QString::fromUtf8(failure.what());
    EXPECT_TRUE(message.contains(QStringLiteral("1.png"))) << failure.what();
    EXPECT_TRUE(message.contains(QStringLiteral("no_such_language"))) << failure.what();
  }
  EXPECT_EQ(read_bytes(output), QByteArrayLiteral("earlier"));
}

}  // namespace
}  // namespace quirefold::testing
