#pragma once

#include <QString>

namespace quirefold {

// The folder of the text recognizer's language data (*.traineddata): on
// Windows the "tessdata" folder beside the program, which the zip and the
// installer carry; elsewhere TESSDATA_PREFIX where set, as Tesseract's own
// tools read it, else where Debian's language packages put it.
QString language_data_folder();

}  // namespace quirefold
