/*
 * Makes crooked scans for the runs to bind, then examines the bound PDF. A clean page is tilted
 * and turned; after binding, MuPDF draws a page into a grey picture, from which the text is read.
 * The stored /Rotate is read separately, off the page object.
 */
#include "upright_pages.h"

#include "assembly/pdf/pdf_objects.h"
#include "platform/language_data.h"

#include "text_pages.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace quirefold::testing {

QImage fed_askew(const QImage& page, int quarter_turns, double degrees) {
  QImage askew = blank_page(page.width(), page.height());
  {
    // The inner block ends the painter before the image it draws on is read.
    QPainter painter(&askew);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Qt applies the last transform first: the centre moves to the origin, turns there, and moves
    // back.
    painter.translate(page.width() / 2.0, page.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-page.width() / 2.0, -page.height() / 2.0);
    painter.drawImage(0, 0, page);
  }
  // An odd turn swaps the sides: 2480 × 3508 becomes 3508 × 2480.
  QImage turned = askew.transformed(QTransform().rotate(90.0 * quarter_turns));
  turned.setDotsPerMeterX(page.dotsPerMeterX());
  turned.setDotsPerMeterY(page.dotsPerMeterY());
  return turned.convertToFormat(QImage::Format_Grayscale8);
}

QImage on_square(const QImage& block) {
  const int side = std::max(block.width(), block.height());
  QImage page = blank_page(side, side);
  QPainter painter(&page);
  painter.drawImage((side - block.width()) / 2, (side - block.height()) / 2, block);
  return page;
}

grey_picture shown_page(pdf_document* doc, int number, int dots) {
  const page_owner page(mupdf_call([&](fz_context* ctx) {
    return reinterpret_cast<fz_page*>(pdf_load_page(ctx, doc, number));
  }));
  const float scale = static_cast<float>(dots) / 72.0f;
  const pixmap_owner pixmap(mupdf_call([&](fz_context* ctx) {
    // Without alpha, a grey pixel is one byte, which the row copy below relies on.
    return fz_new_pixmap_from_page(ctx, page.get(), fz_scale(scale, scale), fz_device_gray(ctx), 0);
  }));
  grey_picture picture;
  picture.width = pixmap->w;
  picture.height = pixmap->h;
  picture.resolution = dots;
  picture.pixels.resize(static_cast<size_t>(pixmap->w) * static_cast<size_t>(pixmap->h));
  for (int y = 0; y < pixmap->h; ++y) {
    // Rows are copied singly because stride may exceed the width.
    std::copy_n(pixmap->samples + static_cast<ptrdiff_t>(y) * pixmap->stride, pixmap->w,
                picture.pixels.begin() + static_cast<ptrdiff_t>(y) * pixmap->w);
  }
  return picture;
}

QString read_text(const grey_picture& picture, const QString& languages) {
  text_recognizer recognizer(languages, language_data_folder());
  QString text;
  for (const recognised_line& line : recognizer.recognise(picture, [] { return false; })) {
    for (const recognised_word& word : line.words) {
      text += QString::fromUcs4(word.codes.data(), static_cast<qsizetype>(word.codes.size()));
      // Chinese words get a space too; error_rate leaves spaces out.
      text += QLatin1Char(' ');
    }
    text += QLatin1Char('\n');
  }
  return text;
}

int page_rotation(pdf_document* doc, int number) {
  // Borrowed from the document, so not dropped here.
  pdf_obj* const page =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, number); });
  return pdf::get_int(page, PDF_NAME(Rotate));
}

}  // namespace quirefold::testing
