#pragma once

// Pages as a scanner feeds them sideways and askew, and how a bound page
// looks and reads as a reader shows it, for the runs that put pages right.

#include "assembly/pdf/mupdf_layer.h"
#include "assembly/recognition/text_recognition.h"

#include <QImage>
#include <QString>

namespace quirefold::testing {

// `page` turned `degrees` clockwise about its centre, white brought in,
// then `quarter_turns` clockwise, in grey.
QImage fed_askew(const QImage& page, int quarter_turns, double degrees);

// `block` in the middle of a square page as wide or as tall, so that it stays on the
// page at every turn and skew.
QImage on_square(const QImage& block);

// Page `number` of `doc` as a reader shows it, in grey at `dots` per inch.
grey_picture shown_page(pdf_document* doc, int number, int dots);

// What Tesseract reads off `picture`, a line a line.
QString read_text(const grey_picture& picture, const QString& languages);

// The page's /Rotate.
int page_rotation(pdf_document* doc, int number);

}  // namespace quirefold::testing
