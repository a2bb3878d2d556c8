/*
 * Draws pages from known text for the recognition tests and measures how well that text is read
 * back from a PDF. The page makers paint lines or columns onto a white image and record, beside
 * the text, where each drawn character lies; `scanned` then roughens such an image. After a run
 * has bound the pages, `pdftotext` and `mupdf_text` read the output through two independent
 * readers, and `error_rate` compares either result with the page's text. The sentence lists at the
 * end are the input the tests draw, and some tests look for particular words in them.
 */
#include "text_pages.h"

#include "assembly/pdf/mupdf_call.h"

#include "support.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

namespace quirefold::testing {

namespace {

QFont font_of(const QString& family, int points) {
  QFont font(family);
  // A size in pixels ties the glyphs to the page's own `dpi`: 12 points at 300 dpi would be 50
  // pixels. `horizontal_page` derives its height from the same formula, so the two must change
  // together.
  font.setPixelSize(points * dpi / 72);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

}  // namespace

QImage blank_page(int width, int height) {
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  // Image files carry dots per metre, hence inches to metres, rounded to the nearest: 300 dpi
  // would give 11811.
  const int per_metre = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(per_metre);
  image.setDotsPerMeterY(per_metre);
  return image;
}

// Horizontal lines from the top left, each character where Qt puts it.
text_page horizontal_page(const QStringList& lines, const QString& family, int points) {
  text_page page;
  // The width is fixed and nothing wraps, so a line has to fit between the margins at the chosen
  // size.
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
      // Measuring the whole prefix, instead of adding up single widths, keeps kerning in the
      // boxes, as it is in the line drawn in one call.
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
          // The word's shared box grows with each letter and is handed back to the earlier ones:
          // after "fo" both letters have the box of "fo", after "fox" all three have that of
          // "fox".
          for (size_t i = word_start; i < page.glyphs.size(); ++i) {
            box = box.united(page.glyphs[i].box);
          }
          for (size_t i = word_start; i < page.glyphs.size(); ++i) {
            page.glyphs[i].box = box;
          }
        }
      }
      // Latin letters that follow a Chinese character without a space start a new word here, and
      // do not merge with its box.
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
text_page vertical_page(const QStringList& columns, const QString& family, int points) {
  text_page page;
  const QFont font = font_of(family, points);
  const QFontMetricsF metrics(font);
  const double em = font.pixelSize();
  const double column_step = em * 1.8;
  // Lengths and cells count UTF-16 units, so the columns must hold characters that take one unit
  // each.
  qsizetype longest = 0;
  for (const QString& column : columns) {
    longest = std::max(longest, column.size());
  }
  page.image = blank_page(static_cast<int>(300 + column_step * static_cast<double>(columns.size())),
                          static_cast<int>(300 + em * static_cast<double>(longest)));
  QPainter painter(&page.image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // The first column stands against the right margin. With four columns and an em of 50 the page
  // is 660 wide, and the columns start at 460, 370, 280 and 190.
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
// grain and flecks, and a JPEG of low quality.
QImage scanned(const QImage& clean) {
  // The turn is about the centre, and corners it uncovers stay white. Glyph boxes recorded for the
  // clean page are not turned with it, so they no longer fit the result.
  QImage turned = blank_page(clean.width(), clean.height());
  {
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(clean.width() / 2.0, clean.height() / 2.0);
    painter.rotate(0.7);
    painter.translate(-clean.width() / 2.0, -clean.height() / 2.0);
    painter.drawImage(0, 0, clean);
  }
  // A fixed seed gives the same grain on every run, so a measured error rate can be compared with
  // the last.
  QRandomGenerator noise(7);
  for (int y = 0; y < turned.height(); ++y) {
    uchar* row = turned.scanLine(y);
    for (int x = 0; x < turned.width(); ++x) {
      // Contrast shrinks and grain of up to 25 either way is added: black lands in 15 to 65, white
      // in 206 to 256, which the clamp brings back to 255.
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

namespace {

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

}  // namespace

// The edit distance of the two texts over the length of the expected one.
double error_rate(const QString& expected, const QString& got) {
  const std::u32string a = without_spaces(expected);
  const std::u32string b = without_spaces(got);
  // One row of the edit distance table is enough: `row[j]` is the distance from the part of `a`
  // taken so far to the first `j` characters of `b`. For "ab" against "b" it goes from 0 1 to 1 1
  // to 2 1, a rate of 1/2.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The old value is the next column's diagonal, so it must be saved before the line below
      // overwrites it.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  // Extra characters can push the rate above 1; an empty expected text gives 0 whatever was read.
  return a.empty() ? 0 : static_cast<double>(row[b.size()]) / static_cast<double>(a.size());
}

QString pdftotext(const QString& pdf) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
  // A failed check here marks the test as failed but does not end it; whatever output there is
  // still goes back to the caller.
  EXPECT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// What MuPDF reads off page `number`: its text, lines in its order, and
// each character's box.
QString mupdf_text(const QString& pdf, int number, std::vector<read_char>* chars) {
  const pdf_owner doc = open_pdf_file(pdf);
  QString text;
  mupdf_call([&](fz_context* ctx) {
    fz_stext_page* page = fz_new_stext_page_from_page_number(ctx, &doc->super, number, nullptr);
    for (fz_stext_block* block = page->first_block; block != nullptr; block = block->next) {
      // The union member `u.t` holds lines in text blocks alone.
      if (block->type != FZ_STEXT_BLOCK_TEXT) {
        continue;
      }
      for (fz_stext_line* line = block->u.t.first_line; line != nullptr; line = line->next) {
        for (fz_stext_char* c = line->first_char; c != nullptr; c = c->next) {
          // `fz_runetochar` writes no terminator; the zeroed buffer supplies it.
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

const QStringList chinese = {
    QStringLiteral("人工智能正在改变我们的生活方式，也改变着我们工作的方法。"),
    QStringLiteral("科学技术的发展使城市交通更加便利，人们出行的时间越来越短。"),
    QStringLiteral("教育是国家发展的基础，学校应当培养学生独立思考的能力。"),
    QStringLiteral("春天来了，公园里的花都开了，孩子们在草地上放风筝。"),
    QStringLiteral("这份合同自双方签字之日起生效，有效期为三年。"),
    QStringLiteral("请在收到发票后十五个工作日内完成付款。"),
};
// Kana among the kanji, as most Japanese text has them.
const QStringList japanese = {
    QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"),
    QStringLiteral("何でも薄暗いじめじめした所で泣いていた事だけは記憶している。"),
    QStringLiteral("この書類は明日の会議までに必ず読んでおいてください。"),
    QStringLiteral("駅から歩いて十分ほどのところに小さな図書館があります。"),
    QStringLiteral("ご注文の商品は三日以内にお届けする予定です。"),
    QStringLiteral("春になると川沿いの桜がいっせいに咲きはじめます。"),
};
// Tests search for "quick" and count words by splitting at single spaces, so keep both when
// editing.
const QStringList english = {
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("Searchable scans let readers copy text from every page."),
    QStringLiteral("Invoice number 2048 is due within fifteen working days."),
};
// Spaces here stand beside Latin letters or digits, not between two Chinese characters, which the
// tests would report.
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

}  // namespace quirefold::testing
