// Times the JBIG2 generic-region coder on A4 pages at 300 dpi and weighs
// what it makes against Flate of the same rows:
//
//   quirefold_jbig2_bench [PBM_FOLDER]
//
// prints, for each page, PAGE FIGURE VALUE lines: seconds_per_page (the
// median of several codings, in processor time of the one thread that
// codes), bytes, flate_bytes and size_vs_flate. With PBM_FOLDER, each page
// is written there as a PBM too, for coders of other kinds to weigh.

#include "assembly/encoding/jbig2_generic.h"
#include "assembly/encoding/picture_storage.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int width = 2480;  // A4 at 300 dpi
constexpr int height = 3508;
constexpr std::size_t row_bytes = (width + 7) / 8;
constexpr int codings = 7;

struct page {
  const char* name;
  std::vector<unsigned char> rows;  // 1 for black
};

// Lines of words in random letters (or random common Chinese characters),
// 10-point type with the usual line spacing and margins; `specks` dots of
// one to three pixels across, as a scanner leaves them.
page text_page(const char* name, bool chinese, int specks, unsigned seed) {
  std::mt19937 engine(seed);
  const auto pick = [&](int range) { return int(engine() % unsigned(range)); };
  QImage image(width, height, QImage::Format_Grayscale8);
  image.fill(255);
  {
    QPainter painter(&image);
    QFont font(chinese ? QStringLiteral("Noto Sans CJK SC") : QStringLiteral("DejaVu Serif"));
    font.setPixelSize(42);
    painter.setFont(font);
    for (int baseline = 300; baseline < height - 300; baseline += 70) {
      QString text;
      while (text.size() < (chinese ? 46 : 80)) {
        if (chinese) {
          text += QChar(char16_t(0x4E00 + pick(0x5000)));
          if (pick(12) == 0) {
            text += QChar(char16_t(0xFF0C));
          }
        } else {
          for (int letters = 1 + pick(9); letters > 0; --letters) {
            text += QChar(char16_t('a' + pick(26)));
          }
          text += QLatin1Char(pick(10) == 0 ? ',' : ' ');
        }
      }
      painter.drawText(250, baseline, text);
    }
  }
  page made{name, std::vector<unsigned char>(row_bytes * height)};
  const auto set = [&](int x, int y) {
    if (x >= 0 && x < width && y >= 0 && y < height) {
      made.rows[std::size_t(y) * row_bytes + std::size_t(x) / 8] |= 0x80 >> (x % 8);
    }
  };
  for (int y = 0; y < height; ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      if (line[x] < 128) {
        set(x, y);
      }
    }
  }
  for (int i = 0; i < specks; ++i) {
    const int x = pick(width);
    const int y = pick(height);
    const int side = 1 + pick(3);
    for (int dy = 0; dy < side; ++dy) {
      for (int dx = 0; dx < side; ++dx) {
        set(x + dx, y + dy);
      }
    }
  }
  return made;
}

// Half the pixels black at random: what costs the coder most.
page noise_page() {
  std::mt19937 engine(3);
  page made{"jbig2_noise50", std::vector<unsigned char>(row_bytes * height)};
  for (unsigned char& byte : made.rows) {
    byte = static_cast<unsigned char>(engine());
  }
  return made;
}

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void write_pbm(const QString& folder, const page& p) {
  QFile file(QDir(folder).filePath(QString::fromLatin1(p.name) + QStringLiteral(".pbm")));
  if (!file.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    return;
  }
  file.write(QStringLiteral("P4\n%1 %2\n").arg(width).arg(height).toLatin1());
  file.write(reinterpret_cast<const char*>(p.rows.data()), qint64(p.rows.size()));
}

}  // namespace

int main(int argc, char* argv[]) {
  // Text is drawn with Qt's fonts: a QGuiApplication, with no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication app(argc, argv);
  const QString pbm_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const page pages[] = {
      text_page("jbig2_latin_clean", false, 0, 1),
      text_page("jbig2_latin_specks", false, 3000, 2),
      text_page("jbig2_chinese_clean", true, 0, 3),
      text_page("jbig2_chinese_specks", true, 3000, 4),
      noise_page(),
  };
  for (const page& p : pages) {
    if (!pbm_folder.isEmpty()) {
      write_pbm(pbm_folder, p);
    }
    std::vector<double> seconds;
    std::size_t bytes = 0;
    for (int i = 0; i < codings; ++i) {
      const double start = thread_seconds();
      bytes = quirefold::encode_jbig2_generic(p.rows, width, height, row_bytes).size();
      seconds.push_back(thread_seconds() - start);
    }
    std::sort(seconds.begin(), seconds.end());
    const std::size_t flate = quirefold::deflate_rows(p.rows, row_bytes, 1).size();
    std::printf("%s seconds_per_page %.4f\n", p.name, seconds[seconds.size() / 2]);
    std::printf("%s bytes %zu\n", p.name, bytes);
    std::printf("%s flate_bytes %zu\n", p.name, flate);
    std::printf("%s size_vs_flate %.3f\n", p.name, double(bytes) / double(flate));
  }
  return 0;
}
