/*
 * Runs Tesseract over grey pictures and turns its results into lines of words with pixel boxes,
 * and checks which language data a folder holds. A recognizer loads its languages once, when it is
 * constructed, and the same engine then serves one picture after another. Each call sets the
 * picture, recognises it, walks the result symbol by symbol to build lines and words, and clears
 * the engine before it returns or throws. The small helpers read one fact each from the iterator's
 * current place.
 */
#include "assembly/recognition/text_recognition.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <string>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace quirefold {

namespace {

constexpr char data_suffix[] = ".traineddata";

pixel_box box_at(const tesseract::ResultIterator& at, tesseract::PageIteratorLevel level) {
  pixel_box box;
  at.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom);
  return box;
}

// The text comes as an array the caller must delete, hence the owning pointer. Null or empty text
// gives 0, which recognise() skips.
char32_t first_code(const tesseract::ResultIterator& at) {
  const std::unique_ptr<const char[]> utf8(at.GetUTF8Text(tesseract::RIL_SYMBOL));
  if (utf8 == nullptr) {
    return 0;
  }
  const QString text = QString::fromUtf8(utf8.get());
  return text.isEmpty() ? 0 : text.toUcs4().front();
}

bool is_vertical(const tesseract::ResultIterator& at) {
  tesseract::Orientation orientation{};
  tesseract::WritingDirection direction{};
  tesseract::TextlineOrder order{};
  float deskew = 0;
  at.Orientation(&orientation, &direction, &order, &deskew);
  return direction == tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM;
}

// `asked` is the address of the caller's std::function, so that function has to outlive the
// Recognize call.
bool ask_cancelled(void* asked, int /*words*/) {
  return (*static_cast<const std::function<bool()>*>(asked))();
}

}  // namespace

QStringList installed_languages(const QString& folder) {
  QStringList names;
  const QStringList files =
      QDir(folder).entryList({QStringLiteral("*.traineddata")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    // The array's size counts its closing zero, so one is taken off: 12 characters go, and
    // "eng.traineddata" leaves "eng".
    const QString name = file.chopped(static_cast<qsizetype>(sizeof data_suffix - 1));
    // The script detector reads no text.
    if (name != QLatin1String("osd")) {
      names << name;
    }
  }
  return names;
}

QStringList missing_languages(const QString& languages, const QString& folder) {
  static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
  const QStringList parts = languages.split(QLatin1Char('+'));
  QStringList missing;
  // An empty string splits into one empty part and "eng+" into "eng" and an empty one; the pattern
  // refuses empty parts, so they are listed as missing. It is tried before the disk, so a part
  // with a slash is not looked up.
  for (const QString& part : parts) {
    if (!name.match(part).hasMatch() || !QDir(folder).exists(part + QLatin1String(data_suffix))) {
      missing << part;
    }
  }
  return missing;
}

text_recognizer::text_recognizer(const QString& languages, const QString& folder)
    : engine_(std::make_unique<tesseract::TessBaseAPI>()) {
  const QByteArray path = QDir::toNativeSeparators(folder).toLocal8Bit();
  const QByteArray names = languages.toUtf8();
  // Tesseract's own notes go where its debug output goes, from the start
  // (it turns "/dev/null" into "nul" on Windows).
  std::vector<std::string> variables{"debug_file"};
  std::vector<std::string> values{"/dev/null"};
  // The last argument, false, lets debug variables be set too; with true, "debug_file" would be
  // passed over.
  if (engine_->Init(path.constData(), names.constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                    &variables, &values, false) != 0) {
    fail(QCoreApplication::translate("ocr",
                                     "cannot load the text recognition languages %1 from "
                                     "\"%2\"")
             .arg(languages, QDir::toNativeSeparators(folder)));
  }
  engine_->SetPageSegMode(tesseract::PSM_AUTO);
}

text_recognizer::~text_recognizer() = default;

std::vector<recognised_line> text_recognizer::recognise(const grey_picture& picture,
                                                        const std::function<bool()>& cancelled) {
  // One byte a pixel and rows without padding, so a row's length in bytes is the width. The
  // resolution belongs to the picture and is set after it.
  engine_->SetImage(picture.pixels.data(), picture.width, picture.height, 1, picture.width);
  engine_->SetSourceResolution(picture.resolution);
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = &ask_cancelled;
  monitor.cancel_this = const_cast<std::function<bool()>*>(&cancelled);
  // A cancelled run is no failure: it goes on to gather what was found. `cancelled` is asked again
  // here, so once true it must stay true.
  if (engine_->Recognize(&monitor) != 0 && !cancelled()) {
    engine_->Clear();
    fail(QCoreApplication::translate("ocr", "the text recognizer failed on the picture"));
  }
  std::vector<recognised_line> lines;
  // The iterator reads the engine's own results, so the walk has to end before Clear().
  const std::unique_ptr<tesseract::ResultIterator> at(engine_->GetIterator());
  if (at != nullptr && !at->Empty(tesseract::RIL_SYMBOL)) {
    do {
      // The empty test opens a line at the first symbol whatever the iterator says, so that back()
      // below has one; words do the same.
      if (lines.empty() || at->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
        recognised_line& line = lines.emplace_back();
        line.box = box_at(*at, tesseract::RIL_TEXTLINE);
        line.vertical = is_vertical(*at);
      }
      recognised_line& line = lines.back();
      if (line.words.empty() || at->IsAtBeginningOf(tesseract::RIL_WORD)) {
        line.words.emplace_back().box = box_at(*at, tesseract::RIL_WORD);
      }
      const char32_t code = first_code(*at);
      if (code != 0) {
        line.words.back().codes.push_back(code);
      }
    } while (at->Next(tesseract::RIL_SYMBOL));
  }
  engine_->Clear();
  // Words and lines of nothing readable say nothing.
  for (recognised_line& line : lines) {
    std::erase_if(line.words, [](const recognised_word& word) { return word.codes.empty(); });
  }
  // Goes after the words, since a line may only have become empty by losing them.
  std::erase_if(lines, [](const recognised_line& line) { return line.words.empty(); });
  return lines;
}

}  // namespace quirefold
