#pragma once

// How a scanned page must turn to stand upright and straight, found from
// its picture: the skew of its text lines by Leptonica's projections, over
// both directions the lines may run; the quarter turns by Tesseract's
// script detector where it is sure of Latin text, else by how confidently
// the recognizer reads a band of the page's lines at each turn, which
// holds for Chinese, where the detector guesses; where no turn reads
// clearly best, by the detector again where it is sure of Japanese, whose
// kana the default languages do not read.
// A finder holds loaded engines and serves one thread at a time.

#include "assembly/recognition/text_recognition.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace tesseract {
class TessBaseAPI;
}

namespace quirefold {

// Skews at or below this are left as they are: less than a pixel across
// a line of text at 300 dpi.
inline constexpr double least_skew_degrees = 0.1;

// The widest skew looked for, each way.
inline constexpr double most_skew_degrees = 15.0;

struct upright_correction {
  int quarter_turns = 0;      // clockwise, as a page's /Rotate turns it
  double skew_degrees = 0.0;  // the clockwise turn that straightens its lines
};

struct upright_questions {
  bool turn = false;        // find the quarter turns
  bool straighten = false;  // find the skew
};

// The clockwise turn that makes the lines of `picture` level, and how
// sure Leptonica is of it (its ratio of the best score to the worst); 0
// where the picture shows no lines.
struct skew_reading {
  double degrees = 0.0;
  double confidence = 0.0;
  bool across = true;  // the lines run along the rows, not the columns
};
skew_reading find_skew(const grey_picture& picture);

class upright_finder {
 public:
  // Reads the bands with `languages` (Tesseract's form) from `folder`,
  // and detects the script with its osd where it has one; throws naming
  // what could not be loaded. Without `turning` it loads nothing and
  // finds skews alone.
  upright_finder(const QString& languages, const QString& folder, bool turning);
  upright_finder(const upright_finder&) = delete;
  upright_finder& operator=(const upright_finder&) = delete;
  ~upright_finder();

  // What `picture`, a page drawn at about 150 dpi, needs. A page with no
  // lines, or whose turns read no better one than another, needs nothing.
  upright_correction find(const grey_picture& picture, upright_questions asked,
                          const std::function<bool()>& cancelled);

 private:
  // Tesseract's mean confidence (0 to 100) in the band of `picture`
  // turned `quarter_turns` clockwise; -1 where it reads no word.
  int band_confidence(const grey_picture& picture, int quarter_turns);
  struct detection {
    int quarter_turns = -1;  // clockwise; -1 where nothing was detected
    std::string script;      // as the detector names it
    float confidence = 0;
    bool sure_of(const char* of, float least) const {
      return quarter_turns >= 0 && script == of && confidence > least;
    }
  };
  // The script and turn the detector finds, however sure it is.
  detection detect(const grey_picture& picture);

  std::unique_ptr<tesseract::TessBaseAPI> detector_;  // null: no osd
  std::unique_ptr<tesseract::TessBaseAPI> reader_;
};

// `picture` turned `quarter_turns` clockwise.
grey_picture turned_picture(const grey_picture& picture, int quarter_turns);

// `picture` turned `degrees` clockwise about its centre, white brought in.
grey_picture rotated_picture(const grey_picture& picture, double degrees);

}  // namespace quirefold
