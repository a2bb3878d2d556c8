// Bilevel pictures coded as JBIG2 generic regions come back pixel for
// pixel from every reader: jbig2dec alone, MuPDF reading them from a PDF
// image, and poppler, with a decoder of its own, decoding and drawing it.

#include "assembly/encoding/jbig2_generic.h"
#include "assembly/encoding/picture_storage.h"

#include "conformance_fixtures.h"
#include "jbig2_decoding.h"
#include "support.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

// Rows most significant bit first, 1 for black, `stride` bytes apart.
struct bitmap {
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  std::vector<unsigned char> rows;

  bitmap(int w, int h, std::size_t extra_bytes = 0)
      : width(w), height(h), stride((std::size_t(w) + 7) / 8 + extra_bytes), rows(stride * h) {}
  void set(int x, int y) { rows[std::size_t(y) * stride + std::size_t(x) / 8] |= 0x80 >> (x % 8); }
  std::vector<unsigned char> packed() const { return packed_rows(rows, width, height, stride); }
};

bitmap noise(int width, int height, int percent_black, unsigned seed) {
  bitmap b(width, height);
  std::mt19937 engine(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (int(engine() % 100) < percent_black) {
        b.set(x, y);
      }
    }
  }
  return b;
}

// Lines of printed text with the white between them, as a page scanned
// at 300 dpi has it, and, where asked, a scanner's specks over it. Every
// line has words of its own, as a page's lines do.
bitmap text_page(int width, int height, int specks) {
  std::mt19937 engine(7);
  const auto next = [&](int range) { return int(engine() % unsigned(range)); };
  QImage page(width, height, QImage::Format_Grayscale8);
  page.fill(255);
  {
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(42);
    painter.setFont(font);
    for (int y = 120; y + 60 < height; y += 64) {
      QString line;
      while (line.size() < width / 22) {
        for (int letters = 2 + next(8); letters > 0; --letters) {
          line += QChar(next(5) == 0 ? 'A' + next(26) : 'a' + next(26));
        }
        line += next(9) == 0 ? QStringLiteral(", ") : QStringLiteral(" ");
      }
      painter.drawText(QRect(100, y, width - 200, 60), Qt::AlignLeft, line);
    }
  }
  bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    const uchar* line = page.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      if (line[x] < 128) {
        b.set(x, y);
      }
    }
  }
  for (int i = 0; i < specks; ++i) {
    b.set(next(width), next(height));
  }
  return b;
}

struct fixture_case {
  const char* name;
  std::function<bitmap()> make;
};

void PrintTo(const fixture_case& c, std::ostream* out) { *out << c.name; }

bitmap filled(int width, int height) {
  bitmap b(width, height);
  std::fill(b.rows.begin(), b.rows.end(), 0xFF);
  return b;
}

bitmap one_pixel(int x, int y) {
  bitmap b(65, 33);
  b.set(x, y);
  return b;
}

// Bytes past the width and bits past it in the last byte all set: none
// may reach the picture.
bitmap wide_stride(int width, int height) {
  bitmap b = noise(width, height, 30, 5);
  bitmap wide(width, height, 3);
  for (int y = 0; y < height; ++y) {
    std::fill_n(wide.rows.begin() + std::ptrdiff_t(y * wide.stride), wide.stride, 0xFF);
    std::copy_n(b.rows.begin() + std::ptrdiff_t(y * b.stride), b.stride,
                wide.rows.begin() + std::ptrdiff_t(y * wide.stride));
    wide.rows[y * wide.stride + b.stride - 1] |= std::uint8_t(0xFF >> (width % 8));
  }
  return wide;
}

// Columns: every row repeats the one above, so each is predicted from it.
bitmap stripes(int width, int height) {
  bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 3) {
      b.set(x, y);
    }
  }
  return b;
}

// Runs of repeated rows between rows that differ, so that the prediction
// is switched on and off again.
bitmap repeated_runs(int width, int height) {
  bitmap b = noise(width, height, 20, 9);
  for (int y = 1; y < height; ++y) {
    if ((y / 3) % 2 == 1) {
      std::copy_n(b.rows.begin() + std::ptrdiff_t((y - 1) * b.stride), b.stride,
                  b.rows.begin() + std::ptrdiff_t(y * b.stride));
    }
  }
  return b;
}

const fixture_case fixtures[] = {
    {"all_white", [] { return bitmap(100, 50); }},
    {"all_black", [] { return filled(100, 50); }},
    {"one_row_white", [] { return bitmap(40, 1); }},
    {"one_row_black", [] { return filled(40, 1); }},
    {"one_pixel", [] { return filled(1, 1); }},
    {"top_left_pixel", [] { return one_pixel(0, 0); }},
    {"top_right_pixel", [] { return one_pixel(64, 0); }},
    {"bottom_left_pixel", [] { return one_pixel(0, 32); }},
    {"bottom_right_pixel", [] { return one_pixel(64, 32); }},
    {"width_1", [] { return noise(1, 300, 50, 1); }},
    {"width_7_one_row", [] { return noise(7, 1, 50, 2); }},
    {"width_7", [] { return noise(7, 40, 50, 2); }},
    {"width_8", [] { return noise(8, 40, 50, 3); }},
    {"width_9", [] { return noise(9, 40, 50, 4); }},
    {"width_63", [] { return noise(63, 40, 50, 5); }},
    {"width_65", [] { return noise(65, 40, 50, 6); }},
    {"width_2481_one_row", [] { return noise(2481, 1, 30, 7); }},
    {"width_2481", [] { return noise(2481, 20, 30, 7); }},
    {"noise_1_percent", [] { return noise(300, 200, 1, 11); }},
    {"noise_10_percent", [] { return noise(300, 200, 10, 12); }},
    {"noise_50_percent", [] { return noise(300, 200, 50, 13); }},
    {"noise_90_percent", [] { return noise(300, 200, 90, 14); }},
    {"noise_99_percent", [] { return noise(300, 200, 99, 15); }},
    {"text", [] { return text_page(800, 400, 0); }},
    {"text_with_specks", [] { return text_page(800, 400, 300); }},
    {"stride_past_the_row", [] { return wide_stride(61, 30); }},
    {"stride_past_a_whole_byte_row", [] { return wide_stride(64, 30); }},
    {"columns", [] { return stripes(70, 30); }},
    {"repeated_runs", [] { return repeated_runs(90, 60); }},
};

std::vector<unsigned char> encoded(const bitmap& b) {
  return encode_jbig2_generic(b.rows, b.width, b.height, b.stride);
}

// A one-page PDF whose page, `width` × `height` points, is the image.
QByteArray pdf_with_image(const std::vector<unsigned char>& stream, int width, int height) {
  const QByteArray w = QByteArray::number(width);
  const QByteArray h = QByteArray::number(height);
  const QByteArray data(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size()));
  return pdf_of_objects({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + w + " " + h +
          "]/Resources<</XObject<</Im 5 0 R>>>>/Contents 4 0 R>>",
      stream_object("<<>>", "q " + w + " 0 0 " + h + " 0 0 cm /Im Do Q"),
      stream_object("<</Type/XObject/Subtype/Image/Width " + w + "/Height " + h +
                        "/ColorSpace/DeviceGray/BitsPerComponent 1/Filter/JBIG2Decode>>",
                    data),
  });
}

// Grey samples, one byte a pixel, as packed rows: dark for black.
std::vector<unsigned char> from_grey(const unsigned char* samples, int width, int height,
                                     std::size_t stride) {
  bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (samples[std::size_t(y) * stride + std::size_t(x)] < 128) {
        b.set(x, y);
      }
    }
  }
  return b.rows;
}

// The image as MuPDF decodes it for drawing.
std::vector<unsigned char> mupdf_decoded(const QByteArray& pdf) {
  const pdf_owner doc = open_pdf(pdf);
  const obj_owner object(
      mupdf_call([&](fz_context* ctx) { return pdf_new_indirect(ctx, doc.get(), 5, 0); }));
  const image_owner image(
      mupdf_call([&](fz_context* ctx) { return pdf_load_image(ctx, doc.get(), object.get()); }));
  const pixmap_owner pixmap(mupdf_call([&](fz_context* ctx) {
    return fz_get_pixmap_from_image(ctx, image.get(), nullptr, nullptr, nullptr, nullptr);
  }));
  if (pixmap->n != 1) {
    ADD_FAILURE() << "MuPDF gave " << pixmap->n << " components";
    return {};
  }
  return from_grey(pixmap->samples, pixmap->w, pixmap->h, std::size_t(pixmap->stride));
}

// What `program` writes to its error output; a failure where it fails.
std::string complaints_of(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.errorString().toStdString();
  }
  return process.readAllStandardError().toStdString();
}

// The page as poppler draws it, `scale` pixels a point, each pixel read
// at the middle of its square.
struct poppler_page {
  std::vector<unsigned char> rows;
  std::size_t unlike_their_square = 0;  // drawn pixels unlike their square's middle
  std::string complaints;
};

poppler_page poppler_drawn(const QByteArray& pdf, int width, int height, int scale) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("page.pdf"));
  write_bytes(file, pdf);
  const QString prefix = dir.filePath(QStringLiteral("page"));
  poppler_page drawn;
  drawn.complaints =
      complaints_of(QStringLiteral("pdftoppm"),
                    {"-gray", "-r", QString::number(72 * scale), "-singlefile", file, prefix});
  const QImage page =
      QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
  if (page.width() != width * scale || page.height() != height * scale) {
    ADD_FAILURE() << "poppler drew " << page.width() << " x " << page.height();
    return drawn;
  }
  std::vector<unsigned char> middles(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < page.height(); ++y) {
    const uchar* line = page.constScanLine(y);
    for (int x = 0; x < page.width(); ++x) {
      const uchar middle =
          page.constScanLine((y / scale) * scale + scale / 2)[(x / scale) * scale + scale / 2];
      drawn.unlike_their_square += line[x] != middle ? 1 : 0;
      middles[std::size_t(y / scale) * std::size_t(width) + std::size_t(x / scale)] = middle;
    }
  }
  drawn.rows = from_grey(middles.data(), width, height, std::size_t(width));
  return drawn;
}

// The image as poppler decodes it (pdfimages writes a JBIG2 image as a
// PBM, 1 for black).
std::vector<unsigned char> poppler_decoded(const QByteArray& pdf, std::string& complaints) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("page.pdf"));
  write_bytes(file, pdf);
  const QString prefix = dir.filePath(QStringLiteral("image"));
  complaints = complaints_of(QStringLiteral("pdfimages"), {file, prefix});
  const QByteArray pbm = read_bytes(prefix + QStringLiteral("-000.pbm"));
  // "P4\nW H\n" and the rows.
  const qsizetype header = pbm.indexOf('\n', pbm.indexOf('\n') + 1) + 1;
  return std::vector<unsigned char>(pbm.begin() + header, pbm.end());
}

std::size_t differing_pixels(const std::vector<unsigned char>& a,
                             const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) {
    return std::max(a.size(), b.size()) * 8;
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    count += std::size_t(__builtin_popcount(unsigned(a[i] ^ b[i])));
  }
  return count;
}

// Whether a row repeats the one above it, the first one above white: where
// typical prediction pays.
bool has_repeated_row(const bitmap& b) {
  const std::vector<unsigned char> rows = b.packed();
  const std::size_t bytes = rows.size() / std::size_t(b.height);
  std::vector<unsigned char> above(bytes);
  for (int y = 0; y < b.height; ++y) {
    const auto row = rows.begin() + std::ptrdiff_t(std::size_t(y) * bytes);
    if (std::equal(above.begin(), above.end(), row)) {
      return true;
    }
    above.assign(row, row + std::ptrdiff_t(bytes));
  }
  return false;
}

class jbig2_generic_test : public ::testing::TestWithParam<fixture_case> {};

TEST_P(jbig2_generic_test, jbig2dec_gives_back_every_pixel) {
  const bitmap b = GetParam().make();
  const jbig2_page page = decode_jbig2(encoded(b));
  EXPECT_EQ(page.complaints, "");
  EXPECT_EQ(page.width, b.width);
  EXPECT_EQ(page.height, b.height);
  EXPECT_EQ(differing_pixels(page.rows, b.packed()), 0u);
}

TEST_P(jbig2_generic_test, mupdf_gives_back_every_pixel_of_the_pdf_image) {
  const bitmap b = GetParam().make();
  const QByteArray pdf = pdf_with_image(encoded(b), b.width, b.height);
  EXPECT_EQ(differing_pixels(mupdf_decoded(pdf), b.packed()), 0u);
}

// The segments as a reader walks them: numbered from 0, all on page 1,
// each as long as it says, the page as large as the region, and no end of
// page, which PDF streams leave out.
TEST_P(jbig2_generic_test, segments_are_the_page_its_region_and_its_end) {
  const bitmap b = GetParam().make();
  const std::vector<unsigned char> stream = encoded(b);
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t(stream[at]) << 24 | std::uint32_t(stream[at + 1]) << 16 |
           std::uint32_t(stream[at + 2]) << 8 | stream[at + 3];
  };
  std::vector<int> types;
  std::size_t at = 0;
  std::uint32_t number = 0;
  while (at + 11 <= stream.size()) {
    EXPECT_EQ(u32(at), number++);
    types.push_back(stream[at + 4]);
    EXPECT_EQ(stream[at + 5], 0) << "refers to no segment";
    EXPECT_EQ(stream[at + 6], 1) << "page";
    const std::size_t data = at + 11;
    if (stream[at + 4] == 39) {
      EXPECT_EQ(u32(data), std::uint32_t(b.width));
      EXPECT_EQ(u32(data + 4), std::uint32_t(b.height));
      EXPECT_EQ(stream[data + 17] & 0x07, 0) << "arithmetic coding, template 0";
      EXPECT_EQ((stream[data + 17] & 0x08) != 0, has_repeated_row(b)) << "typical prediction";
      EXPECT_EQ(std::vector<unsigned char>(stream.begin() + std::ptrdiff_t(data + 18),
                                           stream.begin() + std::ptrdiff_t(data + 26)),
                (std::vector<unsigned char>{3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE}));
    }
    if (stream[at + 4] == 48) {
      EXPECT_EQ(u32(data), std::uint32_t(b.width));
      EXPECT_EQ(u32(data + 4), std::uint32_t(b.height));
      EXPECT_EQ(stream[data + 16], 0x01) << "lossless, white by default";
    }
    at = data + u32(at + 7);
  }
  EXPECT_EQ(at, stream.size());
  EXPECT_EQ(types, (std::vector<int>{48, 39}));
}

INSTANTIATE_TEST_SUITE_P(fixtures, jbig2_generic_test, ::testing::ValuesIn(fixtures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(jbig2_generic, poppler_decodes_and_draws_the_pdf_image_as_the_rows_are) {
  const bitmap b = text_page(600, 300, 200);
  const QByteArray pdf = pdf_with_image(encoded(b), b.width, b.height);
  std::string complaints;
  EXPECT_EQ(differing_pixels(poppler_decoded(pdf, complaints), b.packed()), 0u);
  EXPECT_EQ(complaints, "");
  // Drawn four pixels a point: below that poppler smooths the image, at
  // it each pixel is a square of its own value.
  const poppler_page drawn = poppler_drawn(pdf, b.width, b.height, 4);
  const std::size_t tolerance = 0;
  EXPECT_LE(differing_pixels(drawn.rows, b.packed()), tolerance);
  EXPECT_LE(drawn.unlike_their_square, tolerance);
  EXPECT_EQ(drawn.complaints, "");
}

// The smaller of the rows deflated as they are and through the PNG
// predictors the lossless pictures are stored with.
std::size_t flate_size(const bitmap& b) {
  const std::vector<unsigned char> rows = b.packed();
  uLongf size = compressBound(uLong(rows.size()));
  std::vector<unsigned char> plain(size);
  EXPECT_EQ(compress2(plain.data(), &size, rows.data(), uLong(rows.size()), 9), Z_OK);
  return std::min(std::size_t(size), deflate_rows(rows, (std::size_t(b.width) + 7) / 8, 1).size());
}

struct size_case {
  const char* name;
  int specks;
  double most_of_flate;  // the largest share of Flate's size the coding may take
};

class jbig2_size_test : public ::testing::TestWithParam<size_case> {};

// A4 at 300 dpi: text, and text under a scanner's specks.
TEST_P(jbig2_size_test, a_text_page_is_well_below_flate) {
  const bitmap b = text_page(2480, 3508, GetParam().specks);
  const std::size_t coded = encoded(b).size();
  const std::size_t flate = flate_size(b);
  EXPECT_LE(double(coded), GetParam().most_of_flate * double(flate))
      << coded << " bytes against Flate's " << flate;
}

INSTANTIATE_TEST_SUITE_P(pages, jbig2_size_test,
                         ::testing::Values(size_case{"clean", 0, 0.5},
                                           size_case{"with_specks", 5000, 0.6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(jbig2_generic, an_empty_picture_gives_no_stream) {
  const unsigned char none[1] = {};
  EXPECT_TRUE(encode_jbig2_generic(none, 0, 5, 1).empty());
  EXPECT_TRUE(encode_jbig2_generic(none, 5, 0, 1).empty());
}

TEST(jbig2_generic, rows_shorter_than_the_picture_are_refused) {
  const std::vector<unsigned char> rows(2 * 3 - 1);
  EXPECT_THROW(encode_jbig2_generic(rows, 16, 3, 2), std::invalid_argument);
  EXPECT_THROW(encode_jbig2_generic(rows, 17, 1, 2), std::invalid_argument);
}

}  // namespace
}  // namespace quirefold::testing
