// Tesseract and Leptonica linked as the program links them (static, from
// the Windows prefix), recognising a picture handed over as raw 8-bit grey
// bytes, as the program hands over its pages:
//   ocr_link TESSDATA LANGUAGE WIDTH HEIGHT FILE [PAGE_SEGMENTATION]
// prints the words it reads, a line of text a line; with LANGUAGE osd,
// "orientation DEGREES script NAME" instead. Status 0 when it read them.
#include <tesseract/baseapi.h>
#include <tesseract/osdetect.h>
#include <tesseract/resultiterator.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "usage: ocr_link TESSDATA LANGUAGE WIDTH HEIGHT FILE [PAGE_SEGMENTATION]\n");
    return 2;
  }
  const std::string language = argv[2];
  const int width = std::atoi(argv[3]);
  const int height = std::atoi(argv[4]);
  std::ifstream file(argv[5], std::ios::binary);
  const std::vector<unsigned char> pixels{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) {
    std::fprintf(stderr, "ocr_link: %s does not hold %d x %d grey bytes\n", argv[5], width, height);
    return 1;
  }

  tesseract::TessBaseAPI api;
  // The legacy engine alone reads orientation and script.
  const auto engine = language == "osd" ? tesseract::OEM_TESSERACT_ONLY : tesseract::OEM_DEFAULT;
  if (api.Init(argv[1], language.c_str(), engine) != 0) {
    std::fprintf(stderr, "ocr_link: Init(%s, %s) failed\n", argv[1], language.c_str());
    return 1;
  }
  if (argc == 7) {
    api.SetPageSegMode(static_cast<tesseract::PageSegMode>(std::atoi(argv[6])));
  }
  api.SetImage(pixels.data(), width, height, 1, width);

  if (language == "osd") {
    int degrees = 0;
    float orientation_confidence = 0;
    float script_confidence = 0;
    const char *script = nullptr;
    if (!api.DetectOrientationScript(&degrees, &orientation_confidence, &script,
                                     &script_confidence)) {
      std::fprintf(stderr, "ocr_link: no orientation found\n");
      return 1;
    }
    std::printf("orientation %d script %s\n", degrees, script);
    return 0;
  }

  if (api.Recognize(nullptr) != 0) {
    std::fprintf(stderr, "ocr_link: Recognize failed\n");
    return 1;
  }
  std::unique_ptr<tesseract::ResultIterator> words(api.GetIterator());
  if (!words) {
    std::fprintf(stderr, "ocr_link: no text found\n");
    return 1;
  }
  std::string text;
  do {
    const std::unique_ptr<char[]> word(words->GetUTF8Text(tesseract::RIL_WORD));
    if (!word) {
      continue;
    }
    text += word.get();
    text += words->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) ? "\n" : " ";
  } while (words->Next(tesseract::RIL_WORD));
  if (!text.empty() && text.back() == ' ') {
    text.back() = '\n';
  }
  std::fputs(text.c_str(), stdout);
  return 0;
}
