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

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace quirefold::testing {
namespace {

constexpr int dpi = 300;
constexpr double points_per_pixel = 72.0 / dpi;

struct drawn_glyph {
  char32_t code;
  QRectF box;  // of its word, in the page's pixels: a Chinese character's own
};

// A page of text as a scanner would make it, with where each character is.
struct text_page {
  QImage image;
  QString text;  // its lines in reading order, one a line
  std::vector<drawn_glyph> glyphs;
};

QFont font_of(const QString& family, int points) {
  QFont font(family);
  font.setPixelSize(points * dpi / 72);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QImage blank_page(int width, int height) {
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  const int per_metre = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(per_metre);
  image.setDotsPerMeterY(per_metre);
  return image;
}

// Horizontal lines from the top left, each character where Qt puts it.
text_page horizontal_page(const QStringList& lines, const QString& family, int points = 12) {
  text_page page;
  page.image = blank_page(2480, 300 + static_cast<int>(lines.size()) * points * dpi / 72 * 2);
  const QFont font = font_of(family, points);
  const QFontMetricsF metrics(font);
  QPainter painter(&page.image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  double baseline = 150 + metrics.ascent();
  for (const QString& line : lines) {
    painter.drawText(QPointF(150, baseline), line);
    const QList<uint> codes = line.toUcs4();
    QString before;
    // A Chinese character is a word of its own; a Latin word's letters
    // all lie on the word.
    size_t word_start = page.glyphs.size();
    for (const uint code : codes) {
      const QString glyph = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
      const double start = 150 + metrics.horizontalAdvance(before);
      before += glyph;
      const double end = 150 + metrics.horizontalAdvance(before);
      const bool latin = code < 0x2000;
      if (!latin || code == ' ') {
        word_start = page.glyphs.size();
      }
      if (code != ' ') {
        QRectF box(QPointF(start, baseline - metrics.ascent()),
                   QPointF(end, baseline + metrics.descent()));
        page.glyphs.push_back({code, box});
        if (latin) {
          for (size_t i = word_start; i < page.glyphs.size(); ++i) {
            box = box.united(page.glyphs[i].box);
          }
          for (size_t i = word_start; i < page.glyphs.size(); ++i) {
            page.glyphs[i].box = box;
          }
        }
      }
      if (!latin) {
        word_start = page.glyphs.size();
      }
    }
    baseline += metrics.height() * 1.8;
  }
  page.text = lines.join(QLatin1Char('\n'));
  return page;
}

// Columns of upright characters, top to bottom, read from the right.
text_page vertical_page(const QStringList& columns, const QString& family, int points = 14) {
  text_page page;
  const QFont font = font_of(family, points);
  const QFontMetricsF metrics(font);
  const double em = font.pixelSize();
  const double column_step = em * 1.8;
  qsizetype longest = 0;
  for (const QString& column : columns) {
    longest = std::max(longest, column.size());
  }
  page.image = blank_page(static_cast<int>(300 + column_step * static_cast<double>(columns.size())),
                          static_cast<int>(300 + em * static_cast<double>(longest)));
  QPainter painter(&page.image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  double left = page.image.width() - 150 - em;
  for (const QString& column : columns) {
    double top = 150;
    for (const QChar c : column) {
      painter.drawText(QRectF(left, top, em, em), Qt::AlignCenter, QString(c));
      page.glyphs.push_back({c.unicode(), QRectF(left, top, em, em)});
      top += em;
    }
    left -= column_step;
  }
  page.text = columns.join(QLatin1Char('\n'));
  return page;
}

// As a cheap phone scan gives it back: turned 0.7 degrees, grey paper with
// grain and specks, and a JPEG of low quality.
QImage scanned(const QImage& clean) {
  QImage turned = blank_page(clean.width(), clean.height());
  {
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(clean.width() / 2.0, clean.height() / 2.0);
    painter.rotate(0.7);
    painter.translate(-clean.width() / 2.0, -clean.height() / 2.0);
    painter.drawImage(0, 0, clean);
  }
  QRandomGenerator noise(7);
  for (int y = 0; y < turned.height(); ++y) {
    uchar* row = turned.scanLine(y);
    for (int x = 0; x < turned.width(); ++x) {
      const int shade = row[x] * 3 / 4 + 40 + static_cast<int>(noise.bounded(51)) - 25;
      row[x] = static_cast<uchar>(std::clamp(shade, 0, 255));
      if (noise.bounded(300) == 0) {
        row[x] = static_cast<uchar>(noise.bounded(256));
      }
    }
  }
  QImage coded;
  coded.loadFromData(encoded(turned, "JPEG"), "JPEG");
  return coded.convertToFormat(QImage::Format_Grayscale8);
}

// Characters a reader would copy, with every kind of space left out.
std::u32string without_spaces(const QString& text) {
  std::u32string out;
  for (const uint code : text.toUcs4()) {
    if (!QChar::isSpace(code)) {
      out.push_back(static_cast<char32_t>(code));
    }
  }
  return out;
}

// The edit distance of the two texts over the length of the expected one.
double error_rate(const QString& expected, const QString& got) {
  const std::u32string a = without_spaces(expected);
  const std::u32string b = without_spaces(got);
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return a.empty() ? 0 : static_cast<double>(row[b.size()]) / static_cast<double>(a.size());
}

QString pdftotext(const QString& pdf) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

struct read_char {
  char32_t code;
  QRectF box;  // in points, y down from the page's top
};

// What MuPDF reads off page `number`: its text, lines in its order, and
// each character's box.
QString mupdf_text(const QString& pdf, int number, std::vector<read_char>* chars = nullptr) {
  const pdf_owner doc = open_pdf_file(pdf);
  QString text;
  mupdf_call([&](fz_context* ctx) {
    fz_stext_page* page = fz_new_stext_page_from_page_number(ctx, &doc->super, number, nullptr);
    for (fz_stext_block* block = page->first_block; block != nullptr; block = block->next) {
      if (block->type != FZ_STEXT_BLOCK_TEXT) {
        continue;
      }
      for (fz_stext_line* line = block->u.t.first_line; line != nullptr; line = line->next) {
        for (fz_stext_char* c = line->first_char; c != nullptr; c = c->next) {
          char utf8[8] = {};
          fz_runetochar(utf8, c->c);
          text += QString::fromUtf8(utf8);
          if (chars != nullptr) {
            const fz_rect r = fz_rect_from_quad(c->quad);
            chars->push_back(
                {static_cast<char32_t>(c->c), QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1))});
          }
        }
        text += QLatin1Char('\n');
      }
    }
    fz_drop_stext_page(ctx, page);
  });
  return text;
}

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

const QStringList chinese = {
    QStringLiteral("人工智能正在改变我们的生活方式，也改变着我们工作的方法。"),
    QStringLiteral("科学技术的发展使城市交通更加便利，人们出行的时间越来越短。"),
    QStringLiteral("教育是国家发展的基础，学校应当培养学生独立思考的能力。"),
    QStringLiteral("春天来了，公园里的花都开了，孩子们在草地上放风筝。"),
    QStringLiteral("这份合同自双方签字之日起生效，有效期为三年。"),
    QStringLiteral("请在收到发票后十五个工作日内完成付款。"),
};
const QStringList english = {
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("Searchable scans let readers copy text from every page."),
    QStringLiteral("Invoice number 2048 is due within fifteen working days."),
};
const QStringList mixed = {
    QStringLiteral("本公司使用 Python 和 Java 开发软件。"),
    QStringLiteral("会议定于 2026 年 3 月 15 日上午举行。"),
    QStringLiteral("Quirefold 把扫描的页面装订成一个 PDF 文件。"),
};
const QStringList poem = {
    QStringLiteral("床前明月光疑是地上霜"),
    QStringLiteral("举头望明月低头思故乡"),
    QStringLiteral("白日依山尽黄河入海流"),
    QStringLiteral("欲穷千里目更上一层楼"),
};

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
