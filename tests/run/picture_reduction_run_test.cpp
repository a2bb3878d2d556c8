// Runs with --max-dpi and --jpeg-quality: every stored picture within the
// resolution limit at the size it is drawn, stored as asked, a JPEG under
// the limit carried byte for byte, documents untouched, the stored bytes
// counted in the budget; and the ten A4 photos that a limit of 150 dpi at
// quality 75 makes small.

#include "assembly/kinds/entry_conversion.h"
#include "assembly/run/pdf_assembly.h"

#include "support.h"

#include <webp/encode.h>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

constexpr int dots_per_metre_at_300 = 11811;

void bind(const QString& folder, const QString& output, const page_layout& layout) {
  run_options options;
  options.layout = layout;
  run_progress progress;
  bind_folder(folder, output, progress, options);
}

page_layout reducing(std::optional<float> max_dpi, std::optional<int> quality) {
  page_layout layout;
  layout.reduction.max_dpi = max_dpi;
  layout.reduction.jpeg_quality = quality;
  return layout;
}

// A photo-like picture: smooth gradients under moderate grain, which is
// in the light more than the colour as a camera's is; the same for the
// same seed.
QImage photo(int width, int height, uint32_t seed, QImage::Format format = QImage::Format_RGB888) {
  QImage image(width, height, QImage::Format_RGB888);
  std::vector<double> across(size_t(width) * 3);
  for (int x = 0; x < width; ++x) {
    const double u = double(x) / width;
    across[size_t(x) * 3] = 40 + 170 * u;
    across[size_t(x) * 3 + 1] = 20 * std::sin(5 * u);
    across[size_t(x) * 3 + 2] = std::sin(4 * u + seed);
  }
  for (int y = 0; y < height; ++y) {
    uchar* row = image.scanLine(y);
    const double v = double(y) / height;
    const double red = 30 * std::sin(7 * v + seed);
    const double green = 50 + 140 * v;
    const double blue = 90 * std::cos(3 * v);
    for (int x = 0; x < width; ++x) {
      const double* column = &across[size_t(x) * 3];
      const double base[3] = {column[0] + red, green + column[1], 110 + blue * column[2]};
      seed = seed * 1664525u + 1013904223u;
      const double grain = double(seed >> 24) / 255.0 * 16 - 8;
      for (int c = 0; c < 3; ++c) {
        const double tint = double((seed >> (4 * c)) & 3) - 1.5;
        row[3 * x + c] = static_cast<uchar>(std::clamp(base[c] + grain + tint, 0.0, 255.0));
      }
    }
  }
  image.setDotsPerMeterX(dots_per_metre_at_300);
  image.setDotsPerMeterY(dots_per_metre_at_300);
  return image.convertToFormat(format);
}

// The colour image of a one-picture page and its soft mask, told apart by
// how many the page holds: a mask is the other of two.
struct page_pictures {
  pdf_image colour;
  std::optional<pdf_image> mask;
  QRectF drawn;
};

page_pictures pictures_of(const QString& pdf_file) {
  const pdf_owner pdf = open_pdf_file(pdf_file);
  const std::vector<pdf_image> images = pdf_images(pdf.get());
  page_pictures got;
  const std::vector<QRectF> rects = image_rects(pdf.get(), 0);
  EXPECT_EQ(rects.size(), 1u);
  got.drawn = rects.empty() ? QRectF() : rects[0];
  EXPECT_GE(images.size(), 1u);
  EXPECT_LE(images.size(), 2u);
  for (const pdf_image& image : images) {
    // The colour image is the one drawn, which names the other as /SMask;
    // the mask is grey and Flate.
    if (images.size() == 2 && image.filter == "FlateDecode" && image.colorspace == "DeviceGray" &&
        !got.mask) {
      got.mask = image;
    } else {
      got.colour = image;
    }
  }
  return got;
}

// Dots per inch across and down that `image` has where drawn into `drawn`.
std::pair<double, double> resolution(const pdf_image& image, const QRectF& drawn) {
  return {image.width / (drawn.width() / 72.0), image.height / (drawn.height() / 72.0)};
}

struct kind_case {
  const char* name;
  const char* file;  // its name in the folder
  QImage::Format format;
  const char* saved_as;
  std::optional<page_extent> page_size;  // none: the picture's own
  float max_dpi;
  std::optional<int> quality;
  const char* filter;      // of the stored colour
  const char* colorspace;  // of the stored colour
  bool masked;
};

const kind_case kind_cases[] = {
    {"JPEG, lossy: as a faithful JPEG", "1.jpg", QImage::Format_RGB888, "JPEG", std::nullopt, 100,
     std::nullopt, "DCTDecode", "DeviceRGB", false},
    {"PNG, exact: Flate", "1.png", QImage::Format_RGB888, "PNG", std::nullopt, 100, std::nullopt,
     "FlateDecode", "DeviceRGB", false},
    {"PNG with a quality: JPEG", "1.png", QImage::Format_RGB888, "PNG", std::nullopt, 100, 75,
     "DCTDecode", "DeviceRGB", false},
    {"grey PNG: grey JPEG", "1.png", QImage::Format_Grayscale8, "PNG", std::nullopt, 100, 75,
     "DCTDecode", "DeviceGray", false},
    {"PNG with alpha: JPEG and its mask", "1.png", QImage::Format_ARGB32, "PNG", std::nullopt, 100,
     75, "DCTDecode", "DeviceRGB", true},
    {"BMP on A4: Flate", "1.bmp", QImage::Format_RGB888, "BMP", page_extent{595.276f, 841.89f}, 40,
     std::nullopt, "FlateDecode", "DeviceRGB", false},
    {"JPEG on a 3 × 2 in page at 77.7 dpi", "1.jpg", QImage::Format_RGB888, "JPEG",
     page_extent{216.0f, 144.0f}, 77.7f, 60, "DCTDecode", "DeviceRGB", false},
};

TEST(picture_reduction_run_test, every_kind_is_stored_within_the_limit_as_asked) {
  for (const kind_case& row : kind_cases) {
    const working_folder work;
    const QString in = work.make_folder(QStringLiteral("in"));
    QImage picture = photo(600, 450, 7, row.format);
    if (row.masked) {
      for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < 100; ++x) {
          picture.setPixel(x, y, qRgba(200, 40, 40, x * 2));
        }
      }
    }
    save_image(picture, in + u'/' + QString::fromLatin1(row.file), row.saved_as, 95);
    page_layout layout = reducing(row.max_dpi, row.quality);
    layout.page_size = row.page_size;
    const QString output = work.file(QStringLiteral("out.pdf"));
    bind(in, output, layout);
    const page_pictures got = pictures_of(output);
    EXPECT_EQ(got.colour.filter, row.filter) << row.name;
    EXPECT_EQ(got.colour.colorspace, row.colorspace) << row.name;
    EXPECT_EQ(got.mask.has_value(), row.masked) << row.name;
    const auto [x_dpi, y_dpi] = resolution(got.colour, got.drawn);
    // Whole pixels of a side drawn some inches long: within one of N.
    EXPECT_LE(x_dpi, row.max_dpi + 0.01) << row.name;
    EXPECT_LE(y_dpi, row.max_dpi + 0.01) << row.name;
    EXPECT_GE(x_dpi, row.max_dpi / 2) << row.name;
    EXPECT_GE(y_dpi, row.max_dpi / 2) << row.name;
    EXPECT_LT(got.colour.width, 600) << row.name;
    if (got.mask) {
      EXPECT_EQ(got.mask->width, got.colour.width) << row.name;
      EXPECT_EQ(got.mask->height, got.colour.height) << row.name;
    }
  }
}

struct webp_case {
  const char* name;
  bool lossless;
  std::optional<int> quality;
  const char* filter;
};

const webp_case webp_cases[] = {
    {"lossy: as a faithful JPEG", false, std::nullopt, "DCTDecode"},
    {"lossless: Flate", true, std::nullopt, "FlateDecode"},
    {"lossless with a quality: JPEG", true, 80, "DCTDecode"},
};

// The pictures decoded ahead of the run (WebP here), reduced as the
// others are.
TEST(picture_reduction_run_test, decoded_pictures_are_reduced_too) {
  constexpr float max_dpi = 50.0f;
  for (const webp_case& row : webp_cases) {
    const working_folder work;
    const QString in = work.make_folder(QStringLiteral("in"));
    const QImage picture = photo(600, 450, 9);
    uint8_t* data = nullptr;
    const size_t size = row.lossless ? WebPEncodeLosslessRGB(picture.constBits(), 600, 450,
                                                             int(picture.bytesPerLine()), &data)
                                     : WebPEncodeRGB(picture.constBits(), 600, 450,
                                                     int(picture.bytesPerLine()), 90, &data);
    write_bytes(in + QStringLiteral("/1.webp"),
                QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    WebPFree(data);
    const QString output = work.file(QStringLiteral("out.pdf"));
    bind(in, output, reducing(max_dpi, row.quality));
    const page_pictures got = pictures_of(output);
    EXPECT_EQ(got.colour.filter, row.filter) << row.name;
    const auto [x_dpi, y_dpi] = resolution(got.colour, got.drawn);
    EXPECT_LE(std::max(x_dpi, y_dpi), max_dpi + 0.01) << row.name;
    EXPECT_GE(std::min(x_dpi, y_dpi), max_dpi / 2) << row.name;
  }
}

struct jpeg_case {
  const char* name;
  int source_quality;
  std::optional<float> max_dpi;
  std::optional<int> quality;
  bool carried;  // byte for byte
};

const jpeg_case jpeg_cases[] = {
    {"at the limit", 95, 300.0f, std::nullopt, true},
    {"under the limit", 95, 600.0f, std::nullopt, true},
    {"under the limit, a higher quality", 30, 600.0f, 95, true},
    {"a higher quality, no limit", 30, std::nullopt, 95, true},
    {"a lower quality, smaller", 95, std::nullopt, 40, false},
    {"under the limit, a lower quality", 95, 600.0f, 40, false},
};

TEST(picture_reduction_run_test, a_jpeg_is_carried_unless_reencoding_makes_it_smaller) {
  for (const jpeg_case& row : jpeg_cases) {
    const working_folder work;
    const QString in = work.make_folder(QStringLiteral("in"));
    const QString file = in + QStringLiteral("/1.jpg");
    save_image(photo(600, 450, 3), file, "JPEG", row.source_quality);
    const QString output = work.file(QStringLiteral("out.pdf"));
    bind(in, output, reducing(row.max_dpi, row.quality));
    const page_pictures got = pictures_of(output);
    const QByteArray source = read_bytes(file);
    EXPECT_EQ(got.colour.filter, "DCTDecode") << row.name;
    EXPECT_EQ(got.colour.width, 600) << row.name;
    EXPECT_EQ(got.colour.raw == source, row.carried) << row.name;
    if (!row.carried) {
      EXPECT_LT(got.colour.raw.size(), source.size()) << row.name;
    }
  }
}

struct budget_case {
  const char* name;
  std::optional<float> max_dpi;
  bool counted;  // whether the reduced picture's bytes count beside the file's
};

const budget_case budget_cases[] = {
    {"carried as it is", std::nullopt, false},
    {"under the limit", 600.0f, false},
    {"downsampled", 100.0f, true},
};

// What a reduced picture is stored as counts in the run's memory budget,
// beside the entry's file.
TEST(picture_reduction_run_test, the_stored_bytes_count_in_the_budget) {
  for (const budget_case& row : budget_cases) {
    const working_folder work;
    const QString file = work.file(QStringLiteral("1.jpg"));
    save_image(photo(600, 450, 4), file, "JPEG", 90);
    const pdf_owner doc = new_pdf_document();
    const size_t held = append_entry(doc.get(), file, nullptr, nullptr, nullptr,
                                     reducing(row.max_dpi, std::nullopt))
                            .held;
    const auto size = size_t(QFileInfo(file).size());
    const std::vector<pdf_image> images = pdf_images(doc.get());
    ASSERT_EQ(images.size(), 1u) << row.name;
    EXPECT_EQ(held, row.counted ? size + size_t(images[0].raw.size()) : size) << row.name;
  }
}

// A PDF entry's pages (here a JPEG's page of an earlier run, finer than
// the limit) are copied as they are.
TEST(picture_reduction_run_test, documents_keep_their_pages) {
  const fixed_output_time dated;
  const working_folder work;
  const QString pictures = work.make_folder(QStringLiteral("pictures"));
  save_image(photo(600, 450, 5), pictures + QStringLiteral("/1.jpg"), "JPEG", 90);
  const QString in = work.make_folder(QStringLiteral("in"));
  bind(pictures, in + QStringLiteral("/1.pdf"), page_layout{});
  const QString plain = work.file(QStringLiteral("plain.pdf"));
  const QString reduced = work.file(QStringLiteral("reduced.pdf"));
  bind(in, plain, page_layout{});
  bind(in, reduced, reducing(50.0f, 20));
  EXPECT_EQ(read_bytes(reduced), read_bytes(plain));
}

double psnr(const QImage& a, const QImage& b) {
  double squares = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* p = a.constScanLine(y);
    const uchar* q = b.constScanLine(y);
    for (int i = 0; i < a.width() * 3; ++i) {
      const double d = double(p[i]) - q[i];
      squares += d * d;
    }
  }
  return 10 * std::log10(255.0 * 255.0 * a.width() * a.height() * 3.0 / squares);
}

// Ten A4 photos at 300 dpi (2480 × 3508, JPEG of quality 92) bound at
// most 150 dpi, JPEG of quality 75: at most 35% of the bytes of the
// default run, every picture within 150 dpi and above 75, and 30 dB PSNR
// or more against the source resized by Qt's smooth scaling.
TEST(picture_reduction_run_test, ten_a4_photos_at_150_dpi_quality_75) {
  constexpr double most_size_ratio = 0.35;
  constexpr double least_psnr = 30.0;
  const working_folder work;
  const QString in = work.make_folder(QStringLiteral("in"));
  for (uint32_t number = 1; number <= 10; ++number) {
    save_image(photo(2480, 3508, number), in + QStringLiteral("/%1.jpg").arg(number), "JPEG", 92);
  }
  const QString plain = work.file(QStringLiteral("plain.pdf"));
  const QString reduced = work.file(QStringLiteral("reduced.pdf"));
  bind(in, plain, page_layout{});
  bind(in, reduced, reducing(150.0f, 75));
  const double ratio = double(QFileInfo(reduced).size()) / double(QFileInfo(plain).size());
  EXPECT_LE(ratio, most_size_ratio);
  const pdf_owner pdf = open_pdf_file(reduced);
  const std::vector<pdf_image> images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 10u);
  double lowest = 100.0;
  for (int page = 0; page < 10; ++page) {
    const pdf_image& image = images[size_t(page)];
    const std::vector<QRectF> drawn = image_rects(pdf.get(), page);
    ASSERT_EQ(drawn.size(), 1u);
    const auto [x_dpi, y_dpi] = resolution(image, drawn[0]);
    EXPECT_LE(std::max(x_dpi, y_dpi), 150.0 + 0.01) << page;
    EXPECT_GE(std::min(x_dpi, y_dpi), 75.0) << page;
    EXPECT_EQ(image.filter, "DCTDecode") << page;
    const QImage stored =
        QImage::fromData(image.raw, "JPEG").convertToFormat(QImage::Format_RGB888);
    const QImage source =
        QImage(in + QStringLiteral("/%1.jpg").arg(page + 1))
            .scaled(stored.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB888);
    lowest = std::min(lowest, psnr(stored, source));
  }
  EXPECT_GE(lowest, least_psnr);
  std::printf("ten A4 photos: size ratio %.3f, lowest PSNR %.2f dB\n", ratio, lowest);
}

}  // namespace
}  // namespace quirefold::testing
