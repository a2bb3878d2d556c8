// Black-and-white pictures of every kind, clean and with a scanner's
// specks, either way round: each page stored as the smallest of its
// codings, one bit a pixel, its pixels exact in MuPDF and in poppler; a
// TIFF's own G4 kept where nothing is smaller. And --bilevel: a grey photo
// of a page made black and white, its strokes kept; a PDF entry unchanged.

#include "assembly/encoding/jbig2_generic.h"
#include "assembly/kinds/bilevel_image.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/readers/tiff_check.h"
#include "assembly/run/pdf_assembly.h"
#include "conformance_fixtures.h"
#include "linux_thread_limit.h"
#include "support.h"

#include <zlib.h>
#include <QFileInfo>
#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

constexpr int dots_per_metre_at_300 = 11811;
constexpr int page_width = 640;
constexpr int page_height = 360;

// Lines of Latin and Chinese text, black on white, at 300 dpi.
QImage text_page(int width, int height) {
  QImage page(width, height, QImage::Format_Grayscale8);
  page.fill(Qt::white);
  QPainter painter(&page);
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(30);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (int line = 0; line * 48 + 60 < height; ++line) {
    painter.drawText(20, 50 + line * 48,
                     line % 2 == 0 ? QStringLiteral("Invoice 2048, due in 15 days.")
                                   : QString::fromUtf8("合同自双方签字之日起生效。"));
  }
  return page;
}

// The page made black and white (index 1 black), with dust of one to
// three pixels and a dark strip along the left edge where asked.
QImage bitmap_page(bool specks) {
  const QImage grey = text_page(page_width, page_height);
  QImage bitmap(page_width, page_height, QImage::Format_Mono);
  bitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  for (int y = 0; y < page_height; ++y) {
    for (int x = 0; x < page_width; ++x) {
      bitmap.setPixel(x, y, grey.constScanLine(y)[x] < 128 ? 1 : 0);
    }
  }
  if (specks) {
    std::mt19937 dust(7);
    for (int k = 0; k < 400; ++k) {
      const int side = 1 + int(dust() % 3);
      const int x0 = int(dust() % (page_width - 3));
      const int y0 = int(dust() % (page_height - 3));
      for (int y = y0; y < y0 + side; ++y) {
        for (int x = x0; x < x0 + side; ++x) {
          bitmap.setPixel(x, y, 1);
        }
      }
    }
    for (int y = 0; y < page_height; ++y) {
      for (int x = 0, edge = 4 + int(dust() % 6); x < edge; ++x) {
        bitmap.setPixel(x, y, 1);
      }
    }
  }
  bitmap.setDotsPerMeterX(dots_per_metre_at_300);
  bitmap.setDotsPerMeterY(dots_per_metre_at_300);
  return bitmap;
}

// The bitmap's rows, most significant bit first, 1 for black.
QByteArray black_rows(const QImage& bitmap) {
  const int stride = (bitmap.width() + 7) / 8;
  QByteArray rows(qsizetype(stride) * bitmap.height(), '\0');
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      if (qGray(bitmap.pixel(x, y)) < 128) {
        rows[y * stride + x / 8] = char(rows[y * stride + x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  return rows;
}

// A PNG of one-bit rows: grey (0 black), or a palette of white and black
// in the order given.
QByteArray one_bit_png(const QImage& bitmap, std::optional<bool> palette_white_first) {
  const QByteArray black = black_rows(bitmap);
  const int stride = (bitmap.width() + 7) / 8;
  QByteArray rows;
  for (int y = 0; y < bitmap.height(); ++y) {
    rows += '\0';
    for (int b = 0; b < stride; ++b) {
      const char bits = black[y * stride + b];
      // Grey and the palette of black first take 1 for white.
      rows += palette_white_first.value_or(false) ? bits : char(~bits);
    }
  }
  if (!palette_white_first) {
    return make_png(bitmap.width(), bitmap.height(), 1, 0, rows);
  }
  const QByteArray white_black("\xff\xff\xff\x00\x00\x00", 6);
  const QByteArray black_white("\x00\x00\x00\xff\xff\xff", 6);
  return make_png(bitmap.width(), bitmap.height(), 1, 3, rows,
                  {{"PLTE", *palette_white_first ? white_black : black_white}});
}

struct bilevel_kind {
  const char* name;
  const char* file;  // its name in the folder
  // Writes the page as this kind into `path`.
  void (*write)(const QImage& bitmap, const QString& path);
  bool mask;  // the bitmap is the soft mask of a colour picture
};

void as_pbm(const QImage& bitmap, const QString& path) { save_image(bitmap, path, "PBM"); }

// ImageMagick's writing of the PBM, with `polarity` (TIFF's
// PhotometricInterpretation) where given.
template <const char* format, const char* compression, const char* polarity = nullptr>
void by_magick(const QImage& bitmap, const QString& path) {
  const QString pbm = path + QStringLiteral(".pbm");
  save_image(bitmap, pbm, "PBM");
  QStringList arguments{pbm};
  if (*compression != '\0') {
    arguments << QStringLiteral("-compress") << QString::fromLatin1(compression);
  }
  if (polarity != nullptr) {
    arguments << QStringLiteral("-define")
              << QStringLiteral("quantum:polarity=") + QString::fromLatin1(polarity);
  }
  run_program(QStringLiteral("convert"), arguments << QString::fromLatin1(format) + u':' + path);
  QFile::remove(pbm);
}
constexpr char tiff[] = "TIFF";
constexpr char gif[] = "GIF";
constexpr char lzw[] = "LZW";
constexpr char group4[] = "Group4";
constexpr char none[] = "";
constexpr char min_is_black[] = "min-is-black";

// The colour of a picture whose alpha is the bitmap: opaque where black.
QImage masked_colour(const QImage& bitmap) {
  QImage picture(bitmap.size(), QImage::Format_ARGB32);
  for (int y = 0; y < bitmap.height(); ++y) {
    for (int x = 0; x < bitmap.width(); ++x) {
      const int alpha = qGray(bitmap.pixel(x, y)) < 128 ? 255 : 0;
      picture.setPixel(x, y, qRgba(40 + x % 160, 200 - y % 150, 90, alpha));
    }
  }
  return picture;
}

const bilevel_kind kinds[] = {
    {"png_grey1", "1.png",
     [](const QImage& b, const QString& p) { write_bytes(p, one_bit_png(b, std::nullopt)); },
     false},
    {"png_palette_white_first", "1.png",
     [](const QImage& b, const QString& p) { write_bytes(p, one_bit_png(b, true)); }, false},
    {"png_palette_black_first", "1.png",
     [](const QImage& b, const QString& p) { write_bytes(p, one_bit_png(b, false)); }, false},
    {"pbm", "1.pbm", as_pbm, false},
    {"bmp", "1.bmp", [](const QImage& b, const QString& p) { save_image(b, p, "BMP"); }, false},
    {"tiff_lzw", "1.tif", by_magick<tiff, lzw>, false},
    {"tiff_g4", "1.tif", by_magick<tiff, group4>, false},
    {"tiff_g4_black_is_zero", "1.tif", by_magick<tiff, group4, min_is_black>, false},
    {"gif", "1.gif", by_magick<gif, none>, false},
    {"png_grey8", "1.png",
     [](const QImage& b, const QString& p) {
       save_image(b.convertToFormat(QImage::Format_Grayscale8), p, "PNG");
     },
     false},
    {"png_alpha_mask", "1.png",
     [](const QImage& b, const QString& p) { save_image(masked_colour(b), p, "PNG"); }, true},
};

// The images of the output: the drawn one, and its soft mask where it has one.
std::pair<pdf_image, std::optional<pdf_image>> page_images(const QString& pdf_file) {
  const pdf_owner pdf = open_pdf_file(pdf_file);
  std::vector<pdf_image> images = pdf_images(pdf.get());
  EXPECT_FALSE(images.empty());
  if (images.size() < 2) {
    return {images.empty() ? pdf_image{} : images[0], std::nullopt};
  }
  // The mask is the grey one of one bit.
  const auto mask = std::find_if(images.begin(), images.end(), [](const pdf_image& image) {
    return image.bits_per_component == 1;
  });
  const auto colour = mask == images.begin() ? images.begin() + 1 : images.begin();
  return {*colour, mask == images.end() ? std::nullopt : std::optional(*mask)};
}

// The sizes the bitmap takes in each coding a bitmap may be stored as.
struct codings {
  size_t g4 = 0;
  size_t flate = 0;
  size_t jbig2 = 0;  // 0: this build codes no JBIG2
};

codings coded_sizes(const QImage& bitmap) {
  const QByteArray black = black_rows(bitmap);
  QByteArray white = black;
  for (char& b : white) {
    b = char(~b);
  }
  codings sizes;
  const buffer_owner g4(mupdf_call([&](fz_context* ctx) {
    return fz_compress_ccitt_fax_g4(ctx, reinterpret_cast<const unsigned char*>(white.constData()),
                                    bitmap.width(), bitmap.height());
  }));
  sizes.g4 = g4->len;
  uLongf size = compressBound(uLong(white.size()));
  std::vector<Bytef> zlib(size);
  EXPECT_EQ(compress2(zlib.data(), &size, reinterpret_cast<const Bytef*>(white.constData()),
                      uLong(white.size()), 9),
            Z_OK);
  sizes.flate = size;
  sizes.jbig2 =
      encode_jbig2_generic(std::span(reinterpret_cast<const unsigned char*>(black.constData()),
                                     size_t(black.size())),
                           bitmap.width(), bitmap.height(), size_t((bitmap.width() + 7) / 8))
          .size();
  return sizes;
}

void expect_bitmap_stored(const pdf_image& image, const codings& sizes, const std::string& what) {
  EXPECT_EQ(image.bits_per_component, 1) << what;
  EXPECT_EQ(image.colorspace, "DeviceGray") << what;
  EXPECT_TRUE(image.filter == "JBIG2Decode" || image.filter == "CCITTFaxDecode" ||
              image.filter == "FlateDecode")
      << what << " stored with " << image.filter;
  // The smallest of the codings, whichever it is; zlib's Flate and
  // libdeflate's differ by a percent either way.
  const size_t stored = size_t(image.raw.size());
  EXPECT_LE(stored, sizes.g4) << what << " as " << image.filter;
  EXPECT_LE(double(stored), 1.01 * double(sizes.flate)) << what << " as " << image.filter;
  if (sizes.jbig2 != 0) {
    EXPECT_LE(stored, sizes.jbig2) << what << " as " << image.filter;
  }
}

// The page shown without loss: exactly `expected` in MuPDF and in poppler.
void expect_page_shows(const QString& pdf_file, const QImage& expected, const QString& scratch,
                       int tolerance) {
  const pdf_owner pdf = open_pdf_file(pdf_file);
  const QImage want = expected.convertToFormat(QImage::Format_RGB888);
  const auto differing = [&](const QImage& shown) {
    if (shown.size() != want.size()) {
      return want.width() * want.height();
    }
    int count = 0;
    for (int y = 0; y < want.height(); ++y) {
      for (int x = 0; x < want.width(); ++x) {
        count += shown.pixel(x, y) != want.pixel(x, y) ? 1 : 0;
      }
    }
    return count;
  };
  EXPECT_LE(differing(render_page(pdf.get(), 0, want.width())), tolerance) << "in MuPDF";
  EXPECT_LE(differing(poppler_page(pdf_file, 0, want.size(), scratch)), tolerance) << "in poppler";
}

struct fax_parameters {
  int k = 0;
  int columns = 0;
  int rows = 0;  // 0: not given
};

// The /DecodeParms of the output's first image.
fax_parameters fax_parameters_of(const QString& pdf_file) {
  const pdf_owner pdf = open_pdf_file(pdf_file);
  pdf_obj* const page =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, pdf.get(), 0); });
  pdf_obj* const image =
      pdf::value_at(pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject)), 0);
  pdf_obj* const parameters = pdf::get(image, PDF_NAME(DecodeParms));
  return {pdf::get_int(parameters, PDF_NAME(K)), pdf::get_int(parameters, PDF_NAME(Columns)),
          pdf::get_int(parameters, PDF_NAME(Rows))};
}

class bilevel_run_test
    : public ::testing::TestWithParam<std::tuple<bilevel_kind, bool /* specks */>> {};

TEST_P(bilevel_run_test, stores_the_smallest_coding_and_shows_every_pixel) {
  const auto& [kind, specks] = GetParam();
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("pages"));
  const QString entry = folder + u'/' + QString::fromLatin1(kind.file);
  const QImage bitmap = bitmap_page(specks);
  kind.write(bitmap, entry);
  const QString output = dir.file(QStringLiteral("out.pdf"));
  run_progress progress;
  bind_folder(folder, output, progress);

  const codings sizes = coded_sizes(bitmap);
  const auto [picture, mask] = page_images(output);
  if (kind.mask) {
    ASSERT_TRUE(mask.has_value()) << "no soft mask of one bit";
    expect_bitmap_stored(*mask, sizes, "the soft mask");
    QImage shown(bitmap.size(), QImage::Format_RGB32);
    const QImage colour = masked_colour(bitmap);
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) {
        const QRgb c = colour.pixel(x, y);
        shown.setPixel(x, y, qAlpha(c) == 255 ? c | 0xff000000 : qRgb(255, 255, 255));
      }
    }
    expect_page_shows(output, shown, dir.path(), 0);
    return;
  }
  EXPECT_FALSE(mask.has_value()) << "a soft mask that hides nothing";
  expect_bitmap_stored(picture, sizes, "the picture");
  if (picture.filter == "CCITTFaxDecode") {
    // As MuPDF 1.21 writes a G4 image's parameters, and readers take them.
    const fax_parameters fax = fax_parameters_of(output);
    EXPECT_EQ(fax.k, -1);
    EXPECT_EQ(fax.columns, bitmap.width());
    EXPECT_TRUE(fax.rows == 0 || fax.rows == bitmap.height()) << fax.rows;
  }
  if (QLatin1String(kind.name).startsWith(QLatin1String("tiff_g4"))) {
    // The TIFF's own G4 stays, byte for byte, where nothing is smaller.
    const QByteArray file = read_bytes(entry);
    const auto strip = tiff_g4_of(
        std::span(reinterpret_cast<const unsigned char*>(file.constData()), size_t(file.size())));
    ASSERT_TRUE(strip.has_value());
    const QByteArray own = file.mid(qsizetype(strip->offset), qsizetype(strip->size));
    EXPECT_TRUE(picture.raw == own || picture.raw.size() < own.size())
        << picture.raw.size() << " bytes for the TIFF's " << own.size();
  }
  expect_page_shows(output, bitmap, dir.path(), 0);
}

INSTANTIATE_TEST_SUITE_P(kinds, bilevel_run_test,
                         ::testing::Combine(::testing::ValuesIn(kinds), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_with_specks" : "_clean");
                         });

// A photo of a page of text: its paper lit unevenly, darker towards one
// corner by `shadow` of its light, with a camera's grain, and the ink
// `ink` of the paper's light where it lies; as a JPEG of quality 90.
QImage photographed_page(const QImage& text, double shadow, double ink) {
  QImage photo(text.size(), QImage::Format_Grayscale8);
  std::mt19937 grain(11);
  for (int y = 0; y < text.height(); ++y) {
    const uchar* from = text.constScanLine(y);
    uchar* to = photo.scanLine(y);
    for (int x = 0; x < text.width(); ++x) {
      const double light =
          235.0 * (1.0 - shadow * (double(x) / text.width() + double(y) / text.height()) / 2);
      const double coverage = (255 - from[x]) / 255.0;
      const double value = light * (1.0 - coverage * (1.0 - ink)) + double(grain() % 13) - 6;
      to[x] = uchar(std::clamp(value, 0.0, 255.0));
    }
  }
  photo.setDotsPerMeterX(dots_per_metre_at_300);
  photo.setDotsPerMeterY(dots_per_metre_at_300);
  return photo;
}

run_options making_bilevel(float k) {
  run_options options;
  options.bilevel = k;
  return options;
}

struct photo_case {
  const char* name;
  double shadow;  // of the paper's light, at the far corner
  double ink;     // of the paper's light
  float k;
  double most_differing;  // of the clean page's pixels, shown otherwise
  double least_kept;      // of its black pixels, shown black
};

class bilevel_photo_test : public ::testing::TestWithParam<photo_case> {};

TEST_P(bilevel_photo_test, makes_a_quarter_of_the_pdf_and_keeps_the_strokes) {
  const photo_case& row = GetParam();
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("photos"));
  const QImage text = text_page(1200, 800);
  save_image(photographed_page(text, row.shadow, row.ink), folder + QStringLiteral("/1.jpg"),
             "JPEG", 90);
  const QString plain = dir.file(QStringLiteral("plain.pdf"));
  const QString bilevel = dir.file(QStringLiteral("bilevel.pdf"));
  run_progress progress;
  bind_folder(folder, plain, progress);
  bind_folder(folder, bilevel, progress, making_bilevel(row.k));

  EXPECT_LE(QFileInfo(bilevel).size() * 4, QFileInfo(plain).size());
  const auto [picture, mask] = page_images(bilevel);
  EXPECT_EQ(picture.bits_per_component, 1);
  EXPECT_EQ(picture.colorspace, "DeviceGray");
  EXPECT_FALSE(mask.has_value());
  const pdf_owner pdf = open_pdf_file(bilevel);
  const QImage shown = render_page(pdf.get(), 0, text.width());
  ASSERT_EQ(shown.size(), text.size());
  long differing = 0;
  long black = 0;
  long kept = 0;
  for (int y = 0; y < text.height(); ++y) {
    for (int x = 0; x < text.width(); ++x) {
      const bool should = text.constScanLine(y)[x] < 128;
      const bool is = qGray(shown.pixel(x, y)) < 128;
      differing += should != is ? 1 : 0;
      black += should ? 1 : 0;
      kept += should && is ? 1 : 0;
    }
  }
  EXPECT_LE(double(differing) / (double(text.width()) * text.height()), row.most_differing);
  EXPECT_GE(double(kept) / double(black), row.least_kept);
}

// Shown otherwise: the edges of the strokes, which the photo blurred.
INSTANTIATE_TEST_SUITE_P(photos, bilevel_photo_test,
                         ::testing::Values(photo_case{"even_light", 0.1, 0.3, 0.34f, 0.005, 0.97},
                                           photo_case{"shadowed_corner", 0.6, 0.3, 0.34f, 0.005,
                                                      0.97},
                                           photo_case{"faint_ink", 0.4, 0.6, 0.2f, 0.005, 0.95}),
                         [](const auto& info) { return std::string(info.param.name); });

// With --ocr the text is read off the photo, then the photo is made black
// and white: both are in the PDF.
TEST(bilevel_run, the_text_is_read_and_the_page_made_black_and_white) {
  working_folder dir;
  const QString photos = dir.make_folder(QStringLiteral("photos"));
  save_image(photographed_page(text_page(1200, 400), 0.5, 0.3), photos + QStringLiteral("/1.jpg"),
             "JPEG", 90);
  run_options options = making_bilevel(0.34f);
  options.recognition_languages = QStringLiteral("eng");
  const QString output = dir.file(QStringLiteral("out.pdf"));
  run_progress progress;
  bind_folder(photos, output, progress, options);

  const auto [picture, mask] = page_images(output);
  EXPECT_EQ(picture.bits_per_component, 1);
  const QString text = QString::fromUtf8(run_program(QStringLiteral("pdftotext"), {output, "-"}));
  EXPECT_TRUE(text.contains(QStringLiteral("Invoice 2048"))) << text.toStdString();
}

// The pictures are coded on the run's workers, or on its own thread where
// the system (`prlimit --nproc`) lets none start: the same bytes whichever
// finishes first.
class bilevel_with_few_threads : public ::testing::TestWithParam<int> {};

TEST_P(bilevel_with_few_threads, makes_the_same_pdf) {
  const fixed_output_time dated;
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("pages"));
  for (int i = 1; i <= 6; ++i) {
    const QString name = folder + QStringLiteral("/%1.").arg(i);
    if (i % 2 == 0) {
      save_image(photographed_page(text_page(600, 300 + 20 * i), 0.4, 0.3), name + "jpg", "JPEG",
                 90);
    } else {
      save_image(bitmap_page(i == 3), name + "pbm", "PBM");
    }
  }
  run_progress progress;
  const QString all = dir.file(QStringLiteral("all.pdf"));
  bind_folder(folder, all, progress, making_bilevel(0.34f));
  const QString few = dir.file(QStringLiteral("few.pdf"));
  {
    const thread_limit limit(GetParam());
    bind_folder(folder, few, progress, making_bilevel(0.34f));
  }
  EXPECT_EQ(read_bytes(few), read_bytes(all));
}

INSTANTIATE_TEST_SUITE_P(started, bilevel_with_few_threads, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "_threads";
                         });

// A PDF entry keeps its pages: its grey photo stays as it is.
TEST(bilevel_run, a_pdf_entry_keeps_its_pictures) {
  working_folder dir;
  const QString photos = dir.make_folder(QStringLiteral("photos"));
  save_image(photographed_page(text_page(400, 300), 0.5, 0.3), photos + QStringLiteral("/1.jpg"),
             "JPEG", 90);
  const QString documents = dir.make_folder(QStringLiteral("documents"));
  run_progress progress;
  bind_folder(photos, documents + QStringLiteral("/1.pdf"), progress);
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind_folder(documents, output, progress, making_bilevel(0.34f));

  const auto [before, no_mask] = page_images(documents + QStringLiteral("/1.pdf"));
  const auto [after, mask] = page_images(output);
  EXPECT_EQ(after.filter, "DCTDecode");
  EXPECT_EQ(after.bits_per_component, 8);
  EXPECT_EQ(after.raw, before.raw);
}

QByteArray be32(size_t value) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[i] = char((value >> (24 - 8 * i)) & 0xff);
  }
  return bytes;
}

// A JBIG2 segment of page 1 that refers to none.
QByteArray segment(int number, int type, const QByteArray& data) {
  return be32(size_t(number)) + char(type) + '\0' + char(1) + be32(size_t(data.size())) + data;
}

// A JBIG2 stream of the embedded organisation as the JBIG2 coder makes
// them (page information, one immediate lossless generic region, end of
// page), its region coded with MMR (T.6: MuPDF's G4 of the bitmap), so
// that the picture such a stream becomes is proven in both readers
// whatever this build codes.
QByteArray mmr_jbig2(const QImage& bitmap) {
  QByteArray white = black_rows(bitmap);
  for (char& b : white) {
    b = char(~b);
  }
  const buffer_owner g4(mupdf_call([&](fz_context* ctx) {
    return fz_compress_ccitt_fax_g4(ctx, reinterpret_cast<const unsigned char*>(white.constData()),
                                    bitmap.width(), bitmap.height());
  }));
  const auto width = size_t(bitmap.width());
  const auto height = size_t(bitmap.height());
  const QByteArray page = be32(width) + be32(height) + be32(0) + be32(0) + char(1) +
                          QByteArray(2, '\0');  // lossless, white, not striped
  const QByteArray region = be32(width) + be32(height) + be32(0) + be32(0) + '\0' +  // OR
                            char(1) +                                                // MMR
                            QByteArray(reinterpret_cast<const char*>(g4->data), qsizetype(g4->len));
  return segment(0, 48, page) + segment(1, 39, region) + segment(2, 49, {});
}

TEST(bilevel_run, a_jbig2_picture_shows_its_pixels_in_both_readers) {
  working_folder dir;
  const QString folder = dir.make_folder(QStringLiteral("pages"));
  const QImage bitmap = bitmap_page(true);
  save_image(bitmap, folder + QStringLiteral("/1.pbm"), "PBM");
  const QString bound = dir.file(QStringLiteral("bound.pdf"));
  run_progress progress;
  bind_folder(folder, bound, progress);

  const pdf_owner pdf = open_pdf_file(bound);
  pdf_obj* const page =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, pdf.get(), 0); });
  pdf_obj* const image =
      pdf::value_at(pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject)), 0);
  const QByteArray jbig2 = mmr_jbig2(bitmap);
  put_bilevel(pdf.get(), image, {bitmap.width(), bitmap.height(), {}},
              {bilevel_filter::jbig2, std::vector<unsigned char>(jbig2.begin(), jbig2.end())});
  const QString output = dir.file(QStringLiteral("jbig2.pdf"));
  write_bytes(output, pdf_bytes(pdf.get()));

  const auto [picture, mask] = page_images(output);
  EXPECT_EQ(picture.filter, "JBIG2Decode");
  EXPECT_EQ(picture.raw, jbig2);
  expect_page_shows(output, bitmap, dir.path(), 0);
}

}  // namespace
}  // namespace quirefold::testing
