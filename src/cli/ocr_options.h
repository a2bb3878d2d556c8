#pragma once

// The value of the command line's --ocr[=LANGS]: the picture pages get an
// invisible layer of the text recognised on them, in the languages LANGS
// names (Tesseract's form, default_recognition_languages when none are
// named).

#include <QString>

namespace quirefold {

// Why the languages `languages` of the option `option` cannot be read
// from `folder`, naming those not installed there and those that are;
// empty when every one can.
QString read_ocr(const QString& option, const QString& languages, const QString& folder);

}  // namespace quirefold
