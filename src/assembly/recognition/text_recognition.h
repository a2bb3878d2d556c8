#pragma once

// Text in a picture, read by Tesseract: its lines in reading order and
// their words, with the boxes of their ink in the picture's pixels. The
// boxes of single characters are left out: Tesseract's are rough for
// Chinese, and a word's are not.
// A recognizer holds a loaded engine and serves one thread at a time;
// a run keeps one for each of its workers.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace quirefold {

// Pixels from the top-left corner; right and bottom lie just outside.
struct pixel_box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct recognised_word {
  std::u32string codes;  // one a glyph; a glyph of several keeps its first
  pixel_box box;
};

struct recognised_line {
  pixel_box box;
  bool vertical = false;  // written top to bottom, as vertical Chinese is
  std::vector<recognised_word> words;
};

// A picture of one byte a pixel, 0 black, rows from the top.
struct grey_picture {
  int width = 0;
  int height = 0;
  int resolution = 300;  // pixels an inch, as drawn on its page
  std::vector<unsigned char> pixels;
};

// The default languages, in Tesseract's form: Simplified Chinese with
// English, as Chinese documents mix them.
inline constexpr char default_recognition_languages[] = "chi_sim+eng";

// The languages of `folder` (language_data_folder()), by name, sorted.
QStringList installed_languages(const QString& folder);

// The languages of `languages` ("chi_sim+eng") that `folder` lacks, or
// every part when the form is wrong (empty, or a name with a path in it).
QStringList missing_languages(const QString& languages, const QString& folder);

class text_recognizer {
 public:
  // Loads `languages` from `folder`; throws naming what Tesseract could
  // not load.
  text_recognizer(const QString& languages, const QString& folder);
  text_recognizer(const text_recognizer&) = delete;
  text_recognizer& operator=(const text_recognizer&) = delete;
  ~text_recognizer();

  // The lines of `picture`. `cancelled` is asked as the work goes on; once
  // it says true, what was found so far is returned. Throws when
  // Tesseract fails on the picture.
  std::vector<recognised_line> recognise(const grey_picture& picture,
                                         const std::function<bool()>& cancelled);

 private:
  std::unique_ptr<tesseract::TessBaseAPI> engine_;
};

}  // namespace quirefold
