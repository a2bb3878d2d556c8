// Times the assembly work of a run, without the window and its pauses.
//
//   quirefold_bench generate CACHE   makes the image sets once (deterministic;
//                                    what is there already is kept)
//   quirefold_bench generate-bilevel CACHE
//                                    makes the black-and-white text pages
//   quirefold_bench code-bilevel SET  times the coding of each PBM page
//   quirefold_bench bind SET OUTPUT  binds one set as a run does and prints
//                                    seconds, pages, sizes and peak memory
//                                    (a set named ocr_* with --ocr's default
//                                    text recognition, upright_* with
//                                    --rotate-pages and --deskew)

#include "assembly/encoding/bilevel_storage.h"
#include "assembly/order/page_order.h"
#include "assembly/pdf/mupdf_layer.h"
#include "assembly/run/pdf_assembly.h"
#include "peak_memory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTransform>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <random>

namespace {

constexpr int a4_width = 1654;  // A4 at 200 dpi
constexpr int a4_height = 2339;

// Deterministic on every platform: the raw engine output, no distribution.
struct noise {
  std::mt19937 engine;
  explicit noise(unsigned seed) : engine(seed) {}
  int next(int range) { return int(engine() % unsigned(range)); }
};

// A photo: smooth colour fields with grain.
QImage photo(int width, int height, unsigned seed) {
  noise grain(seed);
  QImage image(width, height, QImage::Format_RGB888);
  const int phase = grain.next(256);
  for (int y = 0; y < height; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const int base = (x / 7 + y / 5 + phase) % 256;
      const int g = grain.next(16);
      line[3 * x] = uchar((base + g) % 256);
      line[3 * x + 1] = uchar((y * 255 / height + g) % 256);
      line[3 * x + 2] = uchar((x * 255 / width + 255 - base + g) % 256);
    }
  }
  return image;
}

// A scanned page of text: light paper with slight noise and lines of dark
// strokes.
QImage scan(int width, int height, unsigned seed) {
  noise grain(seed);
  QImage image(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y) {
    uchar* line = image.scanLine(y);
    const bool text_row = (y / 36) % 2 == 0 && y > 150 && y < height - 150 && y % 36 > 6;
    for (int x = 0; x < width; ++x) {
      int value = 238 + grain.next(6);
      if (text_row && x > 150 && x < width - 150 && (x / 9 + y / 36) % 5 != 0 &&
          grain.next(3) != 0) {
        value = 20 + grain.next(40);
      }
      line[x] = uchar(value);
    }
  }
  return image;
}

bool write_set(const QString& folder, int count, const char* format, int quality,
               QImage (*make)(int, int, unsigned), int width, int height) {
  QDir().mkpath(folder);
  const QString extension = QString::fromLatin1(format).toLower() == QLatin1String("jpeg")
                                ? QStringLiteral("jpg")
                                : QStringLiteral("png");
  for (int i = 1; i <= count; ++i) {
    const QString path = QStringLiteral("%1/%2.%3").arg(folder).arg(i).arg(extension);
    if (QFileInfo::exists(path)) {
      continue;
    }
    QImageWriter writer(path + QStringLiteral(".part"), format);
    writer.setQuality(quality);
    if (!writer.write(make(width, height, unsigned(i))) ||
        !QFile::rename(path + QStringLiteral(".part"), path)) {
      std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                   qPrintable(writer.errorString()));
      return false;
    }
  }
  return true;
}

// A page of printed Chinese and English text, A4 at 300 dpi: lines of a
// few sentences in turn, page `i` starting at another, drawn in Noto Sans
// CJK; turned `turns` quarters clockwise after `degrees` of skew, as a
// scanner fed it, where asked.
QImage text_page(int i, int turns = 0, double degrees = 0) {
  static const char* const sentences[] = {
      "人工智能正在改变我们的生活方式，也改变着我们工作的方法。",
      "科学技术的发展使城市交通更加便利，人们出行的时间越来越短。",
      "The quick brown fox jumps over the lazy dog, again and again.",
      "教育是国家发展的基础，学校应当培养学生独立思考的能力。",
      "Invoice number 2048 is due within fifteen working days.",
      "这份合同自双方签字之日起生效，有效期为三年，可以续签。",
  };
  QImage page(2480, 3508, QImage::Format_Grayscale8);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    if (degrees != 0) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.translate(page.width() / 2.0, page.height() / 2.0);
      painter.rotate(degrees);
      painter.translate(-page.width() / 2.0, -page.height() / 2.0);
    }
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(46);  // 11 points
    painter.setFont(font);
    for (int line = 0; line < 40; ++line) {
      painter.drawText(200, 260 + line * 78,
                       QString::fromUtf8(sentences[(line + i) % std::size(sentences)]));
    }
  }
  if (turns != 0) {
    page = page.transformed(QTransform().rotate(90.0 * turns));
  }
  page.setDotsPerMeterX(11811);
  page.setDotsPerMeterY(11811);
  return page;
}

bool save_new(const QImage& image, const QString& path, const char* format, int quality = -1) {
  if (!image.save(path + QStringLiteral(".part"), format, quality) ||
      !QFile::rename(path + QStringLiteral(".part"), path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

// The pages of text, for text recognition.
bool write_text_set(const QString& folder, int count) {
  QDir().mkpath(folder);
  for (int i = 1; i <= count; ++i) {
    const QString path = QStringLiteral("%1/%2.png").arg(folder).arg(i);
    if (!QFileInfo::exists(path) && !save_new(text_page(i), path, "PNG")) {
      return false;
    }
  }
  return true;
}

// Pages turned by 90, 180 and 270 degrees, and none, each askew by 0.4 to
// 12 degrees either way; PNG and JPEG in turn.
bool write_askew_set(const QString& folder, int count) {
  static const double skews[] = {0.4, -1.5, 3.0, -5.0, 8.0, -12.0, 12.0, -0.7};
  QDir().mkpath(folder);
  for (int i = 1; i <= count; ++i) {
    const bool jpeg = i % 2 == 0;
    const QString path = QStringLiteral("%1/%2.%3").arg(folder).arg(i).arg(jpeg ? "jpg" : "png");
    if (!QFileInfo::exists(path) &&
        !save_new(text_page(i, i % 4, skews[static_cast<size_t>(i) % std::size(skews)]), path,
                  jpeg ? "JPEG" : "PNG", jpeg ? 90 : -1)) {
      return false;
    }
  }
  return true;
}

// The text pages made black and white, with a scanner's specks (dust of
// one to three pixels, and a dark strip along the left edge) where asked.
QImage bilevel_page(int i, bool specks) {
  QImage page = text_page(i).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  if (specks) {
    noise dust{unsigned(i)};
    QPainter painter(&page);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int k = 0; k < 3000; ++k) {
      const int side = 1 + dust.next(3);
      painter.drawRect(dust.next(page.width()), dust.next(page.height()), side, side);
    }
    for (int y = 0; y < page.height(); ++y) {
      painter.drawRect(0, y, 8 + dust.next(12), 1);
    }
  }
  return page;
}

// Four black-and-white pages in each kind Qt writes of them (1-bit PNG,
// PBM, 1-bit BMP), clean and with specks: bilevel_clean_png,
// bilevel_specks_pbm ...
bool write_bilevel_sets(const QString& cache) {
  for (const bool specks : {false, true}) {
    for (const char* format : {"png", "pbm", "bmp"}) {
      const QString folder =
          QStringLiteral("%1/bilevel_%2_%3")
              .arg(cache, specks ? QStringLiteral("specks") : QStringLiteral("clean"),
                   QLatin1String(format));
      QDir().mkpath(folder);
      for (int i = 1; i <= 4; ++i) {
        const QString path =
            QStringLiteral("%1/%2.%3").arg(folder).arg(i).arg(QLatin1String(format));
        if (!QFileInfo::exists(path) && !save_new(bilevel_page(i, specks), path, format)) {
          return false;
        }
      }
    }
  }
  return true;
}

// `count` distinct JPEG files from the `source_count` files of `source`, in
// turn, each with a comment segment naming its page right after the
// start-of-image marker: as quick to make as a copy, and no two alike.
bool write_commented_copies(const QString& source, int source_count, const QString& folder,
                            int count) {
  QDir().mkpath(folder);
  for (int i = 1; i <= count; ++i) {
    const QString path = QStringLiteral("%1/%2.jpg").arg(folder).arg(i);
    if (QFileInfo::exists(path)) {
      continue;  // only ever renamed into place whole
    }
    QFile original(QStringLiteral("%1/%2.jpg").arg(source).arg((i - 1) % source_count + 1));
    if (!original.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(original.fileName()),
                   qPrintable(original.errorString()));
      return false;
    }
    const QByteArray jpeg = original.readAll();
    if (!jpeg.startsWith("\xFF\xD8")) {
      std::fprintf(stderr, "cannot use %s: not a JPEG file\n", qPrintable(original.fileName()));
      return false;
    }
    const QByteArray text = "quirefold benchmark page " + QByteArray::number(i);
    const int length = int(text.size()) + 2;  // the length field counts itself
    QByteArray comment("\xFF\xFE", 2);
    comment.append(char(length >> 8)).append(char(length & 0xFF)).append(text);
    QSaveFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(jpeg.left(2)) != 2 ||
        copy.write(comment) != comment.size() || copy.write(jpeg.mid(2)) != jpeg.size() - 2 ||
        !copy.commit()) {
      std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                   qPrintable(copy.errorString()));
      return false;
    }
  }
  return true;
}

// One PDF file of `count` pages, each a filled square: a single entry of
// many pages.
bool write_document_set(const QString& folder, int count) {
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/1.pdf");
  if (QFileInfo::exists(path)) {
    return true;
  }
  using namespace quirefold;
  const pdf_owner doc = new_pdf_document();
  for (int i = 0; i < count; ++i) {
    add_drawn_page(doc.get(), fz_make_rect(0, 0, 200, 300), [i](fz_device* device) {
      const path_owner square(mupdf_call([](fz_context* ctx) { return fz_new_path(ctx); }));
      mupdf_call(
          [&](fz_context* ctx) { fz_rectto(ctx, square.get(), 10, 10, 40 + float(i % 100), 40); });
      const float black[3] = {0, 0, 0};
      mupdf_call([&](fz_context* ctx) {
        fz_fill_path(ctx, device, square.get(), 0, fz_identity, fz_device_rgb(ctx), black, 1.0f,
                     fz_default_color_params);
      });
    });
  }
  const QByteArray part = QFile::encodeName(path + QStringLiteral(".part"));
  mupdf_call(
      [&](fz_context* ctx) { pdf_save_document(ctx, doc.get(), part.constData(), nullptr); });
  return QFile::rename(path + QStringLiteral(".part"), path);
}

// Codes each PBM page of `set` as a run stores a black-and-white picture
// (white rows, MuPDF's G4, then the smallest of the codings) and prints
// the seconds of one core a page took, and what won.
int code_bilevel(const QString& set) {
  const QStringList pages = QDir(set).entryList({QStringLiteral("*.pbm")}, QDir::Files);
  double total = 0;
  for (const QString& name : pages) {
    const QImage page(set + u'/' + name);
    quirefold::bilevel_bitmap bitmap{page.width(), page.height(), {}};
    const size_t stride = bitmap.stride();
    bitmap.rows.resize(stride * size_t(page.height()));
    const QImage mono = page.convertToFormat(QImage::Format_Mono);
    const bool black_is_one = qGray(mono.color(1)) < 128;
    for (int y = 0; y < page.height(); ++y) {
      for (size_t b = 0; b < stride; ++b) {
        const uchar bits = mono.constScanLine(y)[b];
        bitmap.rows[size_t(y) * stride + b] = black_is_one ? bits : uchar(~bits);
      }
    }
    QElapsedTimer clock;
    clock.start();
    const std::vector<unsigned char> white = quirefold::white_rows(bitmap);
    fz_buffer* g4 = quirefold::mupdf_call([&](fz_context* ctx) {
      return fz_compress_ccitt_fax_g4(ctx, white.data(), bitmap.width, bitmap.height);
    });
    const quirefold::bilevel_stream stream = quirefold::smallest_bilevel(
        bitmap, white, std::vector<unsigned char>(g4->data, g4->data + g4->len));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    fz_drop_buffer(quirefold::mupdf_context(), g4);
    total += seconds;
    static const char* const names[] = {"JBIG2", "G4", "Flate"};
    std::printf("%s seconds=%.4f bytes=%zu filter=%s\n", qPrintable(name), seconds,
                stream.data.size(), names[int(stream.filter)]);
  }
  std::printf("seconds_per_page=%.4f\n", pages.isEmpty() ? 0.0 : total / double(pages.size()));
  return 0;
}

int generate(const QString& cache) {
  std::printf("generating image sets in %s\n", qPrintable(cache));
  std::fflush(stdout);
  const bool ok =
      write_set(cache + QStringLiteral("/jpeg200"), 200, "JPEG", 85, photo, a4_width, a4_height) &&
      write_commented_copies(cache + QStringLiteral("/jpeg200"), 200,
                             cache + QStringLiteral("/jpeg2000"), 2000) &&
      write_set(cache + QStringLiteral("/png_scan50"), 50, "PNG", -1, scan, a4_width, a4_height) &&
      write_set(cache + QStringLiteral("/png_photo50"), 50, "PNG", -1, photo, a4_width,
                a4_height) &&
      write_set(cache + QStringLiteral("/small100"), 100, "PNG", -1, photo, 160, 120) &&
      write_set(cache + QStringLiteral("/small1000"), 1000, "PNG", -1, photo, 160, 120) &&
      write_document_set(cache + QStringLiteral("/pdf1000"), 1000) &&
      write_document_set(cache + QStringLiteral("/pdf10000"), 10000) &&
      write_text_set(cache + QStringLiteral("/ocr_text20"), 20) &&
      write_askew_set(cache + QStringLiteral("/upright_askew8"), 8);
  return ok ? 0 : 1;
}

int bind(const QString& set, const QString& output) {
  std::uint64_t input_bytes = 0;
  for (const QString& entry : quirefold::page_order(set)) {
    input_bytes += std::uint64_t(QFileInfo(entry).size());
  }
  struct counted : quirefold::run_progress {
    void adding(const QString&) override { ++pages; }
    int pages = 0;
  } progress;
  // The sets of text pages are bound with text recognition.
  quirefold::run_options options;
  if (QFileInfo(set).fileName().startsWith(QLatin1String("ocr_"))) {
    options.recognition_languages = QStringLiteral("chi_sim+eng");
  }
  if (QFileInfo(set).fileName().startsWith(QLatin1String("upright_"))) {
    options.rotate_pages = true;
    options.deskew = true;
  }
  QElapsedTimer clock;
  clock.start();
  quirefold::bind_folder(set, output, progress, options);
  const int pages = progress.pages;
  const double seconds = double(clock.nsecsElapsed()) / 1e9;
  std::printf("seconds=%.4f pages=%d input_bytes=%llu output_bytes=%llu peak_rss=%llu\n", seconds,
              pages, static_cast<unsigned long long>(input_bytes),
              static_cast<unsigned long long>(QFileInfo(output).size()),
              static_cast<unsigned long long>(peak_memory_bytes()));
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Text is drawn for the recognition sets: a QGuiApplication, with no
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  try {
    if (args.size() == 3 && args[1] == QLatin1String("generate")) {
      return generate(args[2]);
    }
    if (args.size() == 3 && args[1] == QLatin1String("generate-bilevel")) {
      return write_bilevel_sets(args[2]) ? 0 : 1;
    }
    if (args.size() == 3 && args[1] == QLatin1String("code-bilevel")) {
      return code_bilevel(args[2]);
    }
    if (args.size() == 4 && args[1] == QLatin1String("bind")) {
      return bind(args[2], args[3]);
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "quirefold_bench: %s\n", failure.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: quirefold_bench generate CACHE | generate-bilevel CACHE | code-bilevel SET "
               "| bind SET OUTPUT\n");
  return 2;
}
