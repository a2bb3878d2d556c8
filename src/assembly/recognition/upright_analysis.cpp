#include "assembly/recognition/upright_analysis.h"

#include "assembly/base/failure.h"
#include "assembly/readers/picture_resampling.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// Where Leptonica's pkg-config file puts it.
#include <allheaders.h>
#include <tesseract/baseapi.h>

namespace quirefold {

namespace {

// The least confidence a skew is straightened by: below Leptonica's own
// 3, as a few lines of Chinese, whose characters stand in columns too,
// score 2 to 3.5; a page that is no paper with ink is never measured.
constexpr double least_skew_confidence = 2.0;

// A page of text is mostly paper: this share of it at least within
// paper_shades of its middle shade, and a little of it ink.
constexpr double least_paper_share = 0.7;
constexpr int paper_shades = 40;
constexpr double least_ink_share = 0.001;

// The detector is trusted above this, as OCR tools take it, and only for
// Latin text: on Chinese it calls upright pages upside down.
constexpr float least_detector_confidence = 15.0f;

// Where reading tells no turn of a page the detector takes for Japanese
// (by its kana, which the default languages do not read), it is trusted
// above this: a few lines of kana give it 9 to 13, rightly, and a lead
// of the detector is then better than no turn at all.
constexpr float least_japanese_confidence = 8.0f;

// A turn wins where its band reads this much more confidently than the
// next best, and at least this confidently at all.
constexpr int clear_lead = 15;
constexpr int least_winning_confidence = 50;

// The band recognised at each turn: an inch of lines around the middle
// of its ink, three or four lines of body text, and the middle of them,
// this share of the page's width; enough to tell a turn, at a fraction of
// the page's work.
constexpr double band_inches = 1.0;
constexpr double band_width_share = 0.6;

struct pix_deleter {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using pix_owner = std::unique_ptr<PIX, pix_deleter>;

pix_owner grey_pix(const grey_picture& picture) {
  pix_owner pix(pixCreate(picture.width, picture.height, 8));
  if (pix == nullptr) {
    throw std::bad_alloc();
  }
  l_uint32* const data = pixGetData(pix.get());
  const int words = pixGetWpl(pix.get());
  for (int y = 0; y < picture.height; ++y) {
    l_uint32* const line = data + static_cast<ptrdiff_t>(y) * words;
    const unsigned char* row = picture.pixels.data() + static_cast<ptrdiff_t>(y) * picture.width;
    for (int x = 0; x < picture.width; ++x) {
      SET_DATA_BYTE(line, x, row[x]);
    }
  }
  pixSetXRes(pix.get(), picture.resolution);
  pixSetYRes(pix.get(), picture.resolution);
  return pix;
}

// The darkest hundredth of a picture's shades, taken for its ink, and its
// middle shade, which is the paper's on a page of text.
struct page_shades {
  int ink = 0;
  int paper = 255;
  // The level between them: halfway.
  int threshold() const { return (ink + paper + 1) / 2; }
};

page_shades shades_of(const grey_picture& picture) {
  std::array<size_t, 256> counts{};
  for (const unsigned char value : picture.pixels) {
    ++counts[value];
  }
  const size_t total = picture.pixels.size();
  size_t seen = 0;
  int dark = -1;
  int paper = 255;
  for (int value = 0; value < 256; ++value) {
    seen += counts[static_cast<size_t>(value)];
    if (dark < 0 && seen * 100 >= total) {
      dark = value;
    }
    if (seen * 2 >= total) {
      paper = value;
      break;
    }
  }
  return {std::max(dark, 0), paper};
}

// Whether `picture` is paper with some ink on it, as a page of text is,
// rather than a photo or a pattern, whose stripes are no lines.
bool is_paper(const grey_picture& picture) {
  const page_shades shades = shades_of(picture);
  const int threshold = shades.threshold();
  const int paper = shades.paper;
  size_t near_paper = 0;
  size_t ink = 0;
  for (const unsigned char value : picture.pixels) {
    near_paper += std::abs(value - paper) <= paper_shades ? 1 : 0;
    ink += value < threshold ? 1 : 0;
  }
  const auto total = static_cast<double>(picture.pixels.size());
  return static_cast<double>(near_paper) >= least_paper_share * total &&
         static_cast<double>(ink) >= least_ink_share * total;
}

// The skew of the lines along the rows of `binary`.
skew_reading skew_along_rows(PIX* binary) {
  l_float32 angle = 0;
  l_float32 confidence = 0;
  if (pixFindSkewSweepAndSearch(binary, &angle, &confidence, 2, 1,
                                static_cast<l_float32>(most_skew_degrees), 1.0f, 0.01f) != 0) {
    return {};
  }
  // Leptonica's angle is the lines' own, counter-clockwise as seen: the
  // clockwise turn that levels them.
  return {static_cast<double>(angle), static_cast<double>(confidence), true};
}

// The mean of the word confidences, -1 for none.
int mean_word_confidence(tesseract::TessBaseAPI& engine) {
  const std::unique_ptr<int[]> confidences(engine.AllWordConfidences());
  if (confidences == nullptr || confidences[0] < 0) {
    return -1;
  }
  long sum = 0;
  int count = 0;
  for (const int* at = confidences.get(); *at >= 0; ++at) {
    sum += *at;
    ++count;
  }
  return static_cast<int>(sum / count);
}

// The rows of `picture` from `top` to `bottom` - 1, the middle
// band_width_share of each.
grey_picture middle_of_rows(const grey_picture& picture, int top, int bottom) {
  grey_picture band;
  const int left = static_cast<int>(picture.width * (1 - band_width_share) / 2);
  band.width = std::max(1, picture.width - 2 * left);
  band.height = std::max(0, bottom - top);
  band.resolution = picture.resolution;
  band.pixels.reserve(static_cast<size_t>(band.width) * static_cast<size_t>(band.height));
  for (int y = top; y < bottom; ++y) {
    const auto row = picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width + left;
    band.pixels.insert(band.pixels.end(), row, row + band.width);
  }
  return band;
}

// The band of `picture`'s lines around the middle of its ink, its edges
// moved to the nearest blank row so that no line is cut; empty where it
// has no ink.
grey_picture middle_band(const grey_picture& picture) {
  const int threshold = shades_of(picture).threshold();
  std::vector<int> ink(static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const unsigned char* row = picture.pixels.data() + static_cast<ptrdiff_t>(y) * picture.width;
    ink[static_cast<size_t>(y)] = static_cast<int>(
        std::count_if(row, row + picture.width, [&](unsigned char v) { return v < threshold; }));
  }
  const int most = *std::max_element(ink.begin(), ink.end());
  // Flecks of noise are not ink.
  const int least = std::max(2, most / 50);
  const auto inked = [&](int y) { return ink[static_cast<size_t>(y)] >= least; };
  int first = 0;
  while (first < picture.height && !inked(first)) {
    ++first;
  }
  int last = picture.height - 1;
  while (last > first && !inked(last)) {
    --last;
  }
  if (first >= picture.height || most == 0) {
    return {};
  }
  const int half = static_cast<int>(picture.resolution * band_inches / 2);
  const int middle = (first + last) / 2;
  int top = std::max(first, middle - half);
  int bottom = std::min(last + 1, middle + half);
  // Out to a blank row, or in where none is near.
  const int reach = std::max(1, picture.resolution / 4);
  const auto blank_near = [&](int y, int step) {
    for (int at = y, moved = 0; at >= 0 && at < picture.height && moved < reach;
         at += step, ++moved) {
      if (!inked(at)) {
        return at;
      }
    }
    return y;
  };
  top = blank_near(top, -1);
  bottom = blank_near(bottom, 1);
  return middle_of_rows(picture, std::max(0, top - 4), std::min(picture.height, bottom + 4));
}

void set_image(tesseract::TessBaseAPI& engine, const grey_picture& picture) {
  engine.SetImage(picture.pixels.data(), picture.width, picture.height, 1, picture.width);
  engine.SetSourceResolution(picture.resolution);
}

std::unique_ptr<tesseract::TessBaseAPI> loaded_engine(const QString& languages,
                                                      const QString& folder,
                                                      tesseract::OcrEngineMode mode) {
  auto engine = std::make_unique<tesseract::TessBaseAPI>();
  const QByteArray path = QDir::toNativeSeparators(folder).toLocal8Bit();
  const QByteArray names = languages.toUtf8();
  // A band read at a wrong turn is no text upside down either: Tesseract
  // need not try each line inverted.
  std::vector<std::string> variables{"debug_file", "tessedit_do_invert"};
  std::vector<std::string> values{"/dev/null", "0"};
  if (engine->Init(path.constData(), names.constData(), mode, nullptr, 0, &variables, &values,
                   false) != 0) {
    fail(QCoreApplication::translate("ocr",
                                     "cannot load the text recognition languages %1 from "
                                     "\"%2\"")
             .arg(languages, QDir::toNativeSeparators(folder)));
  }
  return engine;
}

}  // namespace

grey_picture turned_picture(const grey_picture& picture, int quarter_turns) {
  const int turns = ((quarter_turns % 4) + 4) % 4;
  if (turns == 0) {
    return picture;
  }
  grey_picture turned;
  turned.resolution = picture.resolution;
  const int w = picture.width;
  const int h = picture.height;
  turned.width = turns == 2 ? w : h;
  turned.height = turns == 2 ? h : w;
  turned.pixels.resize(picture.pixels.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Where (x, y) goes, turned clockwise with rows from the top.
      int to_x = 0;
      int to_y = 0;
      if (turns == 1) {
        to_x = h - 1 - y;
        to_y = x;
      } else if (turns == 2) {
        to_x = w - 1 - x;
        to_y = h - 1 - y;
      } else {
        to_x = y;
        to_y = w - 1 - x;
      }
      turned.pixels[static_cast<size_t>(to_y) * static_cast<size_t>(turned.width) +
                    static_cast<size_t>(to_x)] =
          picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
  }
  return turned;
}

grey_picture rotated_picture(const grey_picture& picture, double degrees) {
  grey_picture rotated;
  rotated.width = picture.width;
  rotated.height = picture.height;
  rotated.resolution = picture.resolution;
  rotated.pixels =
      rotated_samples(picture.pixels, {picture.width, picture.height}, 1, degrees, false, 0xff);
  return rotated;
}

skew_reading find_skew(const grey_picture& picture) {
  if (picture.width < 16 || picture.height < 16) {
    return {};
  }
  const pix_owner grey = grey_pix(picture);
  const pix_owner binary(pixThresholdToBinary(grey.get(), shades_of(picture).threshold()));
  if (binary == nullptr) {
    throw std::bad_alloc();
  }
  if (!is_paper(picture)) {
    return {};
  }
  const skew_reading rows = skew_along_rows(binary.get());
  const pix_owner turned(pixRotateOrth(binary.get(), 1));
  if (turned == nullptr) {
    throw std::bad_alloc();
  }
  // The same turn levels the lines in either frame: turns commute.
  skew_reading columns = skew_along_rows(turned.get());
  columns.across = false;
  return columns.confidence > rows.confidence ? columns : rows;
}

upright_finder::upright_finder(const QString& languages, const QString& folder, bool turning) {
  if (!turning) {
    return;
  }
  reader_ = loaded_engine(languages, folder, tesseract::OEM_LSTM_ONLY);
  // Without the detector's data every page is told by reading.
  if (QDir(folder).exists(QStringLiteral("osd.traineddata"))) {
    detector_ = loaded_engine(QStringLiteral("osd"), folder, tesseract::OEM_TESSERACT_ONLY);
    detector_->SetPageSegMode(tesseract::PSM_OSD_ONLY);
  }
  // The band as one block of lines as the languages write them: found
  // by itself, Tesseract turns lines it sees standing, and a sideways band
  // would read as well as an upright one.
  reader_->SetPageSegMode(languages.contains(QLatin1String("_vert"))
                              ? tesseract::PSM_SINGLE_BLOCK_VERT_TEXT
                              : tesseract::PSM_SINGLE_BLOCK);
}

upright_finder::~upright_finder() = default;

upright_finder::detection upright_finder::detect(const grey_picture& picture) {
  if (detector_ == nullptr) {
    return {};
  }
  set_image(*detector_, picture);
  int degrees = 0;
  float confidence = 0;
  const char* script = nullptr;
  float script_confidence = 0;
  const bool detected =
      detector_->DetectOrientationScript(&degrees, &confidence, &script, &script_confidence);
  detector_->Clear();
  if (!detected || script == nullptr) {
    return {};
  }
  // The detector says how far the page is turned clockwise.
  return {(4 - degrees / 90 % 4) % 4, script, confidence};
}

int upright_finder::band_confidence(const grey_picture& picture, int quarter_turns) {
  const grey_picture band = middle_band(turned_picture(picture, quarter_turns));
  if (band.height == 0) {
    return -1;
  }
  set_image(*reader_, band);
  const int confidence = reader_->Recognize(nullptr) == 0 ? mean_word_confidence(*reader_) : -1;
  reader_->Clear();
  return confidence;
}

upright_correction upright_finder::find(const grey_picture& picture, upright_questions asked,
                                        const std::function<bool()>& cancelled) {
  upright_correction correction;
  const skew_reading skew = find_skew(picture);
  const bool skewed =
      skew.confidence >= least_skew_confidence && std::abs(skew.degrees) > least_skew_degrees;
  if (asked.straighten && skewed) {
    correction.skew_degrees = skew.degrees;
  }
  if (!asked.turn || reader_ == nullptr || cancelled()) {
    return correction;
  }
  // Read level, as it will be drawn.
  const grey_picture level = skewed ? rotated_picture(picture, skew.degrees) : picture;
  const detection detected = detect(level);
  if (detected.sure_of("Latin", least_detector_confidence)) {
    correction.quarter_turns = detected.quarter_turns;
    return correction;
  }
  // The turns that make the lines run along the rows first, as the skew
  // found them; the other two only where neither of those wins.
  const int first = skew.across ? 0 : 1;
  const std::array<int, 4> order{first, first + 2, first + 1, (first + 3) % 4};
  std::array<int, 4> confidence{-1, -1, -1, -1};
  int best = -1;
  for (size_t tried = 0; tried < order.size(); ++tried) {
    if (cancelled()) {
      return correction;
    }
    const int turns = order[tried];
    confidence[static_cast<size_t>(turns)] = band_confidence(level, turns);
    if (tried % 2 == 0) {
      continue;
    }
    // A pair read: does one turn clearly lead every other read so far?
    std::array<int, 4> sorted = confidence;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const auto leader = std::max_element(confidence.begin(), confidence.end());
    if (sorted[0] >= least_winning_confidence && sorted[0] - sorted[1] >= clear_lead) {
      best = static_cast<int>(leader - confidence.begin());
      break;
    }
  }
  if (best > 0) {
    correction.quarter_turns = best;
  } else if (best < 0) {
    // Asked of the page with its lines along the rows, where the detector
    // is surer than of a page on its side.
    const detection along = first == 0 ? detected : detect(turned_picture(level, first));
    if (along.sure_of("Japanese", least_japanese_confidence)) {
      correction.quarter_turns = (first + along.quarter_turns) % 4;
    }
  }
  return correction;
}

}  // namespace quirefold
