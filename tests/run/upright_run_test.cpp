// Runs with --rotate-pages and --deskew: pages of known text (Chinese,
// English, both mixed) drawn here, turned by quarters and askew, are bound
// and read back. Each page must come out upright (Tesseract reads its text
// within a small error rate off the page as a reader shows it, /Rotate
// applied) and straight (Leptonica finds at most 0.2 degrees of skew left);
// a page without text stays as it was; a JPEG only turned keeps its bytes;
// each option alone does its own part.

#include "assembly/pdf/pdf_objects.h"
#include "assembly/recognition/upright_analysis.h"
#include "assembly/run/pdf_assembly.h"

#include "support.h"
#include "text_pages.h"
#include "upright_pages.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace quirefold::testing {
namespace {

run_options put_right(bool rotate, bool deskew) {
  run_options options;
  options.rotate_pages = rotate;
  options.deskew = deskew;
  return options;
}

void bind(const QString& folder, const QString& output, const run_options& options) {
  run_progress progress;
  bind_folder(folder, output, progress, options);
}

struct upright_case {
  const char* name;
  // Drawn only for the test that reads it: registering the tests draws
  // nothing.
  text_page (*page)();
  const char* languages;  // of --ocr, which the turns are read with too
  int quarter_turns;      // clockwise, as fed
  double degrees;         // clockwise, as fed
  double most_errors;
};

text_page chinese_sans() { return horizontal_page(chinese, QStringLiteral("Noto Sans CJK SC")); }
text_page chinese_serif() { return horizontal_page(chinese, QStringLiteral("Noto Serif CJK SC")); }
text_page japanese_sans() { return horizontal_page(japanese, QStringLiteral("Noto Sans CJK JP")); }
text_page english_sans() { return horizontal_page(english, QStringLiteral("Noto Sans")); }
text_page english_serif() { return horizontal_page(english, QStringLiteral("Noto Serif")); }
text_page mixed_sans() { return horizontal_page(mixed, QStringLiteral("Noto Sans CJK SC")); }
text_page vertical_serif() {
  return vertical_page(poem + poem + poem, QStringLiteral("Noto Serif CJK SC"));
}

constexpr double unread = std::numeric_limits<double>::infinity();

const upright_case cases[] = {
    {"chinese_upright_askew", chinese_sans, "chi_sim+eng", 0, 0.3, 0.05},
    {"chinese_quarter", chinese_sans, "chi_sim+eng", 1, -2.5, 0.05},
    {"chinese_upside_down", chinese_serif, "chi_sim+eng", 2, 7.0, 0.05},
    {"chinese_three_quarters", chinese_sans, "chi_sim+eng", 3, -12.0, 0.05},
    {"english_quarter", english_serif, "chi_sim+eng", 1, 4.0, 0.05},
    {"english_upside_down", english_sans, "chi_sim+eng", 2, -0.6, 0.05},
    {"english_three_quarters", english_serif, "chi_sim+eng", 3, 11.0, 0.05},
    // Told by the script detector, sure of Japanese by its kana, where
    // the default languages read no turn clearly best. Those languages
    // cannot read it back either: its /Rotate says it is upright.
    {"japanese_upright_askew", japanese_sans, "chi_sim+eng", 0, -1.5, unread},
    {"japanese_quarter", japanese_sans, "chi_sim+eng", 1, 3.0, unread},
    {"japanese_upside_down", japanese_sans, "chi_sim+eng", 2, -3.0, unread},
    {"japanese_three_quarters", japanese_sans, "chi_sim+eng", 3, 6.0, unread},
    {"mixed_upside_down", mixed_sans, "chi_sim+eng", 2, -5.0, 0.05},
    {"mixed_quarter", mixed_sans, "chi_sim+eng", 1, 1.2, 0.05},
    // The vertical model misreads a few characters of this page upright
    // too (text_layer_run_test.cpp).
    {"vertical_quarter", vertical_serif, "chi_sim_vert", 1, 2.0, 0.15},
    {"vertical_upside_down", vertical_serif, "chi_sim_vert", 2, -6.0, 0.15},
    {"vertical_three_quarters", vertical_serif, "chi_sim_vert", 3, 10.0, 0.15},
};

class upright_run : public ::testing::TestWithParam<int> {};

TEST_P(upright_run, comes_out_upright_and_straight) {
  const upright_case& c = cases[GetParam()];
  text_page page = c.page();
  page.image = on_square(page.image);
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  save_image(fed_askew(page.image, c.quarter_turns, c.degrees), pics + QStringLiteral("/1.png"),
             "PNG");
  const QString output = dir.file(QStringLiteral("out.pdf"));
  run_options options = put_right(true, true);
  options.recognition_languages = QString::fromLatin1(c.languages);
  bind(pics, output, options);

  const pdf_owner doc = open_pdf_file(output);
  EXPECT_EQ(page_rotation(doc.get(), 0), (4 - c.quarter_turns) % 4 * 90);
  const grey_picture shown = shown_page(doc.get(), 0, dpi);
  const QString read = read_text(shown, QString::fromLatin1(c.languages));
  const double errors = error_rate(page.text, read);
  EXPECT_LE(errors, c.most_errors) << read.toStdString();
  const skew_reading left = find_skew(shown);
  EXPECT_LE(std::abs(left.degrees), 0.2) << "confidence " << left.confidence;
  std::printf("[ measured ] %s: error rate %.4f, skew left %.3f degrees\n", c.name, errors,
              left.degrees);
}

INSTANTIATE_TEST_SUITE_P(pages, upright_run,
                         ::testing::Range(0, static_cast<int>(std::size(cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(cases[info.param].name);
                         });

// A page without text keeps every byte it has without the options: a
// photo-like pattern, noise and a blank page alike.
TEST(upright, pages_without_text_stay_as_they_are) {
  const fixed_output_time dated;
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  save_image(test_pattern(800, 1100), pics + QStringLiteral("/1.png"), "PNG");
  save_image(noise_image(600), pics + QStringLiteral("/2.jpg"), "JPEG", 90);
  save_image(blank_page(800, 1100), pics + QStringLiteral("/3.png"), "PNG");
  const QString plain = dir.file(QStringLiteral("plain.pdf"));
  const QString put = dir.file(QStringLiteral("put.pdf"));
  bind(pics, plain, run_options{});
  bind(pics, put, put_right(true, true));
  EXPECT_EQ(read_bytes(plain), read_bytes(put));
}

// Each option alone does its own part only, and a JPEG that is only
// turned by /Rotate is carried byte for byte: level, or askew without
// --deskew.
struct alone_case {
  const char* name;
  bool rotate;
  bool deskew;
  double degrees;  // clockwise, as fed upside down
  int rotation;    // the page's /Rotate
  bool same_bytes;
};

const alone_case alone_cases[] = {
    {"both_on_a_level_page", true, true, 0.0, 180, true},
    {"rotate_alone_on_a_skewed_page", true, false, 4.0, 180, true},
    {"deskew_alone_on_a_skewed_page", false, true, 4.0, 0, false},
};

class upright_alone : public ::testing::TestWithParam<int> {};

TEST_P(upright_alone, does_its_own_part) {
  const alone_case& c = alone_cases[GetParam()];
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  const text_page page = horizontal_page(english, QStringLiteral("Noto Serif"));
  save_image(fed_askew(on_square(page.image), 2, c.degrees), pics + QStringLiteral("/1.jpg"),
             "JPEG", 90);
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, put_right(c.rotate, c.deskew));
  const pdf_owner doc = open_pdf_file(output);
  EXPECT_EQ(page_rotation(doc.get(), 0), c.rotation);
  const std::vector<pdf_image> images = pdf_images(doc.get());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].filter, "DCTDecode");
  EXPECT_EQ(images[0].raw == read_bytes(pics + QStringLiteral("/1.jpg")), c.same_bytes);
}

INSTANTIATE_TEST_SUITE_P(options, upright_alone,
                         ::testing::Range(0, static_cast<int>(std::size(alone_cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(alone_cases[info.param].name);
                         });

// A JPEG its file turns or mirrors (EXIF) is looked at as its page shows
// it: turned upright by /Rotate over the turn the file asks for, and
// straightened so that the page shows it level, mirrored or not.
struct exif_case {
  const char* name;
  char orientation;   // EXIF's
  int quarter_turns;  // clockwise, as fed, before the file's own turn
  int rotation;       // the page's /Rotate; -1: mirrored text, not read
};

const exif_case exif_cases[] = {
    {"none", 1, 1, 270},
    {"half", 3, 0, 180},
    {"quarter_clockwise", 6, 0, 270},
    {"quarter_anticlockwise", 8, 1, 0},
    {"mirrored", 2, 0, -1},
    {"mirrored_and_turned", 5, 0, -1},
};

class upright_exif : public ::testing::TestWithParam<int> {};

TEST_P(upright_exif, the_page_as_shown_is_put_right) {
  const exif_case& c = exif_cases[GetParam()];
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  const text_page page = horizontal_page(english, QStringLiteral("Noto Sans"));
  const QImage fed = fed_askew(on_square(page.image), c.quarter_turns, 3.0);
  write_bytes(pics + QStringLiteral("/1.jpg"),
              with_exif_orientation(encoded(fed, "JPEG"), c.orientation));
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, put_right(true, true));
  const pdf_owner doc = open_pdf_file(output);
  const grey_picture shown = shown_page(doc.get(), 0, dpi);
  if (c.rotation >= 0) {
    EXPECT_EQ(page_rotation(doc.get(), 0), c.rotation);
    const QString read = read_text(shown, QString::fromLatin1(default_recognition_languages));
    EXPECT_LE(error_rate(page.text, read), 0.05) << read.toStdString();
  }
  const skew_reading left = find_skew(shown);
  EXPECT_LE(std::abs(left.degrees), 0.2) << "confidence " << left.confidence;
}

INSTANTIATE_TEST_SUITE_P(orientations, upright_exif,
                         ::testing::Range(0, static_cast<int>(std::size(exif_cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(exif_cases[info.param].name);
                         });

// How each kind of picture is stored once drawn straight: a JPEG as a JPEG,
// a lossless grey picture exactly, two levels as two levels (a page of
// text in JBIG2, the smallest coding of it); each the same size as before.
struct stored_case {
  const char* name;
  const char* format;
  QImage::Format pixels;
  const char* filter;
  int bits;
};

const stored_case stored_cases[] = {
    {"jpeg", "JPEG", QImage::Format_Grayscale8, "DCTDecode", 8},
    {"grey_png", "PNG", QImage::Format_Grayscale8, "FlateDecode", 8},
    {"colour_png", "PNG", QImage::Format_RGB888, "FlateDecode", 8},
    {"two_level_png", "PNG", QImage::Format_Mono, "JBIG2Decode", 1},
};

class upright_storage : public ::testing::TestWithParam<int> {};

TEST_P(upright_storage, straightened_as_its_kind_is_stored) {
  const stored_case& c = stored_cases[GetParam()];
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  const text_page page = horizontal_page(english, QStringLiteral("Noto Sans"));
  const QImage fed = fed_askew(on_square(page.image), 0, 3.0).convertToFormat(c.pixels);
  save_image(fed, pics + QStringLiteral("/1.") + QString::fromLatin1(c.format).toLower(), c.format,
             90);
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, put_right(false, true));
  const pdf_owner doc = open_pdf_file(output);
  const std::vector<pdf_image> images = pdf_images(doc.get());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].filter, c.filter);
  EXPECT_EQ(images[0].bits_per_component, c.bits);
  EXPECT_EQ(images[0].width, fed.width());
  EXPECT_EQ(images[0].height, fed.height());
  const skew_reading left = find_skew(shown_page(doc.get(), 0, 150));
  EXPECT_LE(std::abs(left.degrees), 0.2);
}

INSTANTIATE_TEST_SUITE_P(kinds, upright_storage,
                         ::testing::Range(0, static_cast<int>(std::size(stored_cases))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(stored_cases[info.param].name);
                         });

// With --ocr, the text layer lies on the page as it is turned and
// straightened: MuPDF reads it back right.
// A picture with transparency is looked at on white paper, turned by its
// page, and straightened with its mask.
TEST(upright, a_picture_with_a_mask_is_put_right_mask_and_all) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  const text_page page = horizontal_page(english, QStringLiteral("Noto Sans"));
  QImage fed = fed_askew(on_square(page.image), 1, 2.0).convertToFormat(QImage::Format_ARGB32);
  // The paper clear, the ink opaque.
  for (int y = 0; y < fed.height(); ++y) {
    auto* const row = reinterpret_cast<QRgb*>(fed.scanLine(y));
    for (int x = 0; x < fed.width(); ++x) {
      row[x] = qRgba(0, 0, 0, 255 - qGray(row[x]));
    }
  }
  save_image(fed, pics + QStringLiteral("/1.png"), "PNG");
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, put_right(true, true));
  const pdf_owner doc = open_pdf_file(output);
  EXPECT_EQ(page_rotation(doc.get(), 0), 270);
  pdf_obj* const page_object =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc.get(), 0); });
  pdf_obj* const objects = pdf::get(pdf::get(page_object, PDF_NAME(Resources)), PDF_NAME(XObject));
  ASSERT_EQ(pdf::entries(objects), 1);
  EXPECT_NE(pdf::get(pdf::value_at(objects, 0), PDF_NAME(SMask)), nullptr);
  const grey_picture shown = shown_page(doc.get(), 0, 150);
  const QString read = read_text(shown, QString::fromLatin1(default_recognition_languages));
  EXPECT_LE(error_rate(page.text, read), 0.05) << read.toStdString();
  EXPECT_LE(std::abs(find_skew(shown).degrees), 0.2);
}

// On pages of one size, the page keeps its size and way up, and the picture
// is placed on it again upright, as the layout places pictures, instead of
// the page turned into a page of the other shape.
TEST(upright, a_page_of_one_size_has_its_picture_placed_again_upright) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  const text_page page = horizontal_page(english, QStringLiteral("Noto Sans"));
  // The lines at the top of a page of A4's shape.
  QImage upright(page.image.width(), page.image.width() * 297 / 210, page.image.format());
  upright.fill(Qt::white);
  QPainter(&upright).drawImage(0, page.image.height() / 2, page.image);
  for (const int turns : {1, 2, 3}) {
    save_image(fed_askew(upright, turns, 0), pics + QStringLiteral("/%1.png").arg(turns), "PNG");
  }
  const QString output = dir.file(QStringLiteral("out.pdf"));
  run_options options = put_right(true, false);
  options.layout.page_size = page_extent{595.0f, 842.0f};
  bind(pics, output, options);
  const pdf_owner doc = open_pdf_file(output);
  const std::vector<QSizeF> sizes = page_sizes(doc.get());
  ASSERT_EQ(sizes.size(), 3u);
  for (int number = 0; number < 3; ++number) {
    EXPECT_EQ(page_rotation(doc.get(), number), 0) << "page " << number;
    EXPECT_NEAR(sizes[size_t(number)].width(), 595, 0.5) << "page " << number;
    EXPECT_NEAR(sizes[size_t(number)].height(), 842, 0.5) << "page " << number;
    const grey_picture shown = shown_page(doc.get(), number, 150);
    const QString read = read_text(shown, QString::fromLatin1(default_recognition_languages));
    EXPECT_LE(error_rate(page.text, read), 0.05) << "page " << number << ": " << read.toStdString();
  }
}

TEST(upright, the_text_layer_lies_on_the_page_put_right) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  const text_page page = horizontal_page(mixed, QStringLiteral("Noto Sans CJK SC"));
  save_image(fed_askew(on_square(page.image), 1, -3.0), pics + QStringLiteral("/1.png"), "PNG");
  const QString output = dir.file(QStringLiteral("out.pdf"));
  run_options options = put_right(true, true);
  options.recognition_languages = QString::fromLatin1(default_recognition_languages);
  bind(pics, output, options);
  const QString read = mupdf_text(output, 0);
  EXPECT_LE(error_rate(page.text, read), 0.05) << read.toStdString();
}

}  // namespace
}  // namespace quirefold::testing
