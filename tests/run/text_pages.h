#pragma once

// Pages of known text drawn as a 300-dpi scanner makes them (Chinese in
// Noto Sans and Serif CJK, English, both mixed, vertical Chinese), and
// what poppler and MuPDF read back off a bound PDF, for the runs that
// recognise text.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace quirefold::testing {

inline constexpr int dpi = 300;
inline constexpr double points_per_pixel = 72.0 / dpi;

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

// A white page of `width` × `height` pixels at dpi.
QImage blank_page(int width, int height);

// Horizontal lines from the top left, each character where Qt puts it.
text_page horizontal_page(const QStringList& lines, const QString& family, int points = 12);

// Columns of upright characters, top to bottom, read from the right.
text_page vertical_page(const QStringList& columns, const QString& family, int points = 14);

// As a cheap phone scan gives it back: turned 0.7 degrees, grey paper with
// grain and flecks, and a JPEG of low quality.
QImage scanned(const QImage& clean);

// The edit distance of the two texts over the length of the expected one,
// every kind of space left out.
double error_rate(const QString& expected, const QString& got);

// What poppler's pdftotext reads off the whole of `pdf`.
QString pdftotext(const QString& pdf);

struct read_char {
  char32_t code;
  QRectF box;  // in points, y down from the page's top
};

// What MuPDF reads off page `number`: its text, lines in its order, and
// each character's box.
QString mupdf_text(const QString& pdf, int number, std::vector<read_char>* chars = nullptr);

extern const QStringList chinese;
extern const QStringList japanese;
extern const QStringList english;
extern const QStringList mixed;
extern const QStringList poem;

}  // namespace quirefold::testing
