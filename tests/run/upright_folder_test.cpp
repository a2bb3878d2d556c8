// A folder as the everyday faults of scanning leave it: A4 pages at 300 dpi
// of Chinese, English and both, fed sideways, upside down and askew by 0.4
// to 12 degrees, bound with --rotate-pages and --deskew. Every page must
// come out upright (Tesseract reads it within 5% of its text, off the page
// as a reader shows it) and straight (at most 0.2 degrees of skew left).
// Its processor time a page is scripts/bench's upright_askew8.

#include "assembly/recognition/upright_analysis.h"
#include "assembly/run/pdf_assembly.h"

#include "support.h"
#include "text_pages.h"
#include "upright_pages.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace quirefold::testing {
namespace {

constexpr int a4_width = 2480;
constexpr int a4_height = 3508;

// `block` on an A4 page, its lines started further in, so that no text
// leaves the page at any skew up to 12 degrees.
QImage on_a4(const QImage& block) {
  QImage page = blank_page(a4_width, a4_height);
  QPainter painter(&page);
  painter.drawImage(150, (a4_height - block.height()) / 2, block);
  return page;
}

struct fed_page {
  const QStringList* lines;
  const char* family;
  const char* format;
  int quarter_turns;
  double degrees;
};

const fed_page folder[] = {
    {&chinese, "Noto Sans CJK SC", "PNG", 1, 0.4},
    {&chinese, "Noto Serif CJK SC", "JPEG", 2, -3.0},
    {&chinese, "Noto Sans CJK SC", "PNG", 3, 12.0},
    {&english, "Noto Serif", "JPEG", 1, -7.5},
    {&english, "Noto Sans", "PNG", 2, 1.5},
    {&english, "Noto Serif", "JPEG", 3, -12.0},
    {&mixed, "Noto Sans CJK SC", "PNG", 2, 5.0},
    {&mixed, "Noto Sans CJK SC", "JPEG", 1, -0.8},
};

TEST(upright_folder, every_page_comes_out_upright_and_straight) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  std::vector<QString> texts;
  int number = 1;
  for (const fed_page& fed : folder) {
    const text_page page = horizontal_page(*fed.lines, QString::fromLatin1(fed.family));
    texts.push_back(page.text);
    const QString suffix = QString::fromLatin1(fed.format)
                               .toLower()
                               .replace(QStringLiteral("jpeg"), QStringLiteral("jpg"));
    save_image(fed_askew(on_a4(page.image), fed.quarter_turns, fed.degrees),
               pics + QStringLiteral("/%1.").arg(number++) + suffix, fed.format, 90);
  }
  const QString output = dir.file(QStringLiteral("out.pdf"));
  run_options options;
  options.rotate_pages = true;
  options.deskew = true;
  run_progress progress;
  bind_folder(pics, output, progress, options);

  const pdf_owner doc = open_pdf_file(output);
  for (size_t i = 0; i < std::size(folder); ++i) {
    const fed_page& fed = folder[i];
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const int index = static_cast<int>(i);
    EXPECT_EQ(page_rotation(doc.get(), index), (4 - fed.quarter_turns) % 4 * 90);
    const grey_picture shown = shown_page(doc.get(), index, dpi);
    const QString read = read_text(shown, QString::fromLatin1(default_recognition_languages));
    const double errors = error_rate(texts[i], read);
    const skew_reading left = find_skew(shown);
    EXPECT_LE(errors, 0.05) << read.toStdString() << "\n" << texts[i].toStdString();
    EXPECT_LE(std::abs(left.degrees), 0.2);
    std::printf(
        "[ measured ] page %zu (%s, turned %d, %.1f degrees): error rate %.4f, skew "
        "left %.3f degrees\n",
        i + 1, fed.family, fed.quarter_turns * 90, fed.degrees, errors, left.degrees);
  }
}

}  // namespace
}  // namespace quirefold::testing
