/*
 * Checks what becomes of one entry (a picture, a PDF or something unusable) when it is appended to
 * a new PDF. Most tests write a file into a working folder of their own, pass its path to convert,
 * and inspect the reopened result: the filter, raw bytes and size of its images, its page sizes
 * and its rendered pixels. Entries that have to be refused go through failure_of, which turns the
 * exception into text to compare. Where an expected size or rendering is not written out, MuPDF's
 * own view of the same file supplies it.
 */
#include "assembly/kinds/entry_conversion.h"
#include "assembly/pdf/page_size.h"
#include "assembly/readers/jpeg_markers.h"

#include "support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

namespace quirefold::testing {
namespace {

// Converts one entry the way a run does and returns the resulting PDF.
pdf_owner convert(const QString& entry) {
  // Each call starts from an empty document, so the pages and images counted afterwards come from
  // this entry alone.
  const pdf_owner doc = new_pdf_document();
  // A bad entry shows itself as an exception, which convert lets through; failure_of relies on
  // that.
  append_entry(doc.get(), entry);
  // Through bytes, as the saved file would be read.
  return open_pdf(pdf_bytes(doc.get()));
}

// Returns the text of the exception that convert throws. A conversion that succeeds gives "no
// failure", which matches none of the expected reports, so the test then fails with a readable
// message.
std::string failure_of(const QString& entry) {
  try {
    convert(entry);
  } catch (const std::exception& failure) {
    // The text is copied into the returned string here, since what() is valid only as long as the
    // exception is.
    return failure.what();
  }
  return "no failure";
}

// The page size that MuPDF's own image document gives a file.
QSizeF mupdf_image_page_size(const QString& path) {
  // Kept in a variable because MuPDF gets only a pointer to its characters.
  const QByteArray name = QFile::encodeName(path);
  const document_owner doc(
      mupdf_call([&](fz_context* ctx) { return fz_open_document(ctx, name.constData()); }));
  // Pages count from 0, and an image document's first page is the picture. Declared after doc, the
  // page is released before the document it came from.
  const page_owner page(
      mupdf_call([&](fz_context* ctx) { return fz_load_page(ctx, doc.get(), 0); }));
  // The bounds are in points, 72 to the inch, the unit of the PDF page sizes they are compared
  // with.
  const fz_rect box = mupdf_call([&](fz_context* ctx) { return fz_bound_page(ctx, page.get()); });
  return {box.x1 - box.x0, box.y1 - box.y0};
}

// DCTDecode is PDF's filter for JPEG data. A picture decoded and coded again would carry that
// filter too, so the comparison of the raw bytes with the file is what proves that nothing was
// coded anew.
TEST(entry_conversion, a_jpeg_goes_in_byte_for_byte) {
  working_folder dir;
  const QString path = dir.file(QStringLiteral("1.jpg"));
  save_image(test_pattern(64, 48), path, "JPEG", 85);
  const pdf_owner pdf = convert(path);
  const auto images = pdf_images(pdf.get());
  // An assertion that ends the test, since images[0] must exist for the lines after it.
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].filter, "DCTDecode");
  EXPECT_EQ(images[0].raw, read_bytes(path));
  EXPECT_EQ(page_sizes(pdf.get()), std::vector<QSizeF>{mupdf_image_page_size(path)});
}

// A photo-sized JPEG as Qt writes it, baseline or progressive.
QByteArray photo_jpeg(bool progressive) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "JPEG");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(test_pattern(320, 240)));
  // The file's own header is read back to make sure that the writer honoured the progressive
  // setting: frame 0 is the baseline coding (SOF0), frame 2 the progressive one (SOF2). Without
  // this check, a progressive case could pass while testing a baseline file.
  const auto header =
      read_jpeg_header(std::span(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<std::size_t>(bytes.size())));
  EXPECT_TRUE(header.has_value() && header->frame == (progressive ? 2 : 0));
  // The callers count on these two last bytes: chopped(2) removes just the end marker, and a cut
  // of three bytes takes one byte of the scan as well.
  EXPECT_TRUE(bytes.endsWith("\xFF\xD9"));
  return bytes;
}

struct truncated_jpeg_case {
  const char* name;
  bool progressive;
  // Takes the whole file because the place of the cut depends on its length or its markers. As a
  // plain function pointer it accepts only lambdas that capture nothing.
  qsizetype (*kept)(const QByteArray& jpeg);  // how many bytes the copy kept
};

class truncated_jpeg_test : public ::testing::TestWithParam<truncated_jpeg_case> {};

// The whole report is compared, not a part of it, so each place of the cut must give the same
// words, whether it falls in the headers, inside a scan or between two scans.
TEST_P(truncated_jpeg_test, is_refused_as_truncated) {
  working_folder dir;
  const QString path = dir.file(QStringLiteral("1.jpg"));
  const QByteArray whole = photo_jpeg(GetParam().progressive);
  write_bytes(path, whole.left(GetParam().kept(whole)));
  const std::string report = failure_of(path);
  EXPECT_EQ(report, "entry \"" + path.toStdString() + "\": truncated: the picture data ends early");
}

// The cut at size() - 3 is the smallest loss tested here: the end marker and one byte of picture
// data. Losing the marker alone is accepted, as carried_jpeg_test shows. The search for FF DA
// finds the last start-of-scan marker; compressed data cannot imitate it, since an FF there is
// followed by 00 or a restart marker. In a progressive file, the scans before that point stay
// complete.
INSTANTIATE_TEST_SUITE_P(
    jpegs, truncated_jpeg_test,
    ::testing::Values(
        truncated_jpeg_case{"baseline_40_percent", false,
                            [](const QByteArray& j) { return j.size() * 4 / 10; }},
        truncated_jpeg_case{"baseline_90_percent", false,
                            [](const QByteArray& j) { return j.size() * 9 / 10; }},
        truncated_jpeg_case{"baseline_last_byte_of_its_scan", false,
                            [](const QByteArray& j) { return j.size() - 3; }},
        truncated_jpeg_case{"baseline_before_its_scan", false,
                            [](const QByteArray& j) { return j.lastIndexOf("\xFF\xDA"); }},
        truncated_jpeg_case{"progressive_40_percent", true,
                            [](const QByteArray& j) { return j.size() * 4 / 10; }},
        truncated_jpeg_case{"progressive_90_percent", true,
                            [](const QByteArray& j) { return j.size() * 9 / 10; }},
        truncated_jpeg_case{"progressive_last_byte_of_its_last_scan", true,
                            [](const QByteArray& j) { return j.size() - 3; }},
        truncated_jpeg_case{"progressive_between_its_scans", true,
                            [](const QByteArray& j) { return j.lastIndexOf("\xFF\xDA"); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct carried_jpeg_case {
  const char* name;
  bool progressive;
  QByteArray tail;  // after the end marker
  // False takes the two marker bytes off the picture; the tail is then empty, so the file ends
  // with its scan data.
  bool end_marker;
};

class carried_jpeg_test : public ::testing::TestWithParam<carried_jpeg_case> {};

// The expected data is the picture as written, so a missing end marker is not to be added, and a
// tail is not to be stored.
TEST_P(carried_jpeg_test, carries_the_picture_and_nothing_after_its_end_marker) {
  working_folder dir;
  const QByteArray whole = photo_jpeg(GetParam().progressive);
  const QByteArray picture = GetParam().end_marker ? whole : whole.chopped(2);
  const QString path = dir.file(QStringLiteral("1.jpg"));
  write_bytes(path, picture + GetParam().tail);
  const pdf_owner pdf = convert(path);
  const auto images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].filter, "DCTDecode");
  EXPECT_EQ(images[0].raw, picture);
  // The same PDF as from the picture alone.
  const QString alone = dir.file(QStringLiteral("2.jpg"));
  // Comparing the sizes of the two PDFs also catches a tail kept somewhere other than in the
  // image's stream, which the check of raw would not see.
  write_bytes(alone, picture);
  EXPECT_EQ(pdf_bytes(pdf.get()).size(), pdf_bytes(convert(alone).get()).size());
}

// What a phone appends to a motion photo: a video, here 400 kB of one's
// header and bytes that look like another JPEG's markers.
QByteArray motion_photo_video() {
  QByteArray video(
      "\x00\x00\x00\x18"
      "ftypmp42");
  // Seven bytes, 57,142 times (the division rounds down), make 399,994. Each group ends in FF D9,
  // so a reader that took the last end marker in the file for the picture's would keep the video
  // too.
  video += QByteArray("\xFF\xD8\xFF\xDA\x12\xFF\xD9").repeated(400'000 / 7);
  return video;
}

INSTANTIATE_TEST_SUITE_P(
    jpegs, carried_jpeg_test,
    ::testing::Values(
        carried_jpeg_case{"baseline_without_its_end_marker", false, {}, false},
        carried_jpeg_case{"progressive_without_its_end_marker", true, {}, false},
        carried_jpeg_case{"baseline_with_a_video_after_it", false, motion_photo_video(), true},
        carried_jpeg_case{"progressive_with_a_trailer", true, QByteArray(1000, '\0'), true}),
    [](const auto& info) { return std::string(info.param.name); });

struct png_case {
  const char* name;
  // The format the test pattern is converted to before it is saved, which decides the kind of PNG
  // written.
  QImage::Format format;
  int bits;
  // Also how the test picks out the picture to check when the PDF holds several images.
  const char* colorspace;
  bool carried;  // compressed data carried over unchanged
  // Of the stored picture; null: black and white, stored as the smallest
  // of its codings (bilevel_run_test.cpp).
  const char* filter = "FlateDecode";
};

// The pixels that MuPDF's own image document shows for a file.
QImage mupdf_image_render(const QString& path, int pixels_across) {
  const QByteArray name = QFile::encodeName(path);
  const document_owner doc(
      mupdf_call([&](fz_context* ctx) { return fz_open_document(ctx, name.constData()); }));
  // Callers pass the picture's own width, so one rendered pixel stands for one pixel of the file.
  return render_page(doc.get(), 0, pixels_across);
}

class png_conversion_test : public ::testing::TestWithParam<png_case> {};

// Checks the stored form first (page size, filter, bits, whether the compressed data is the
// file's), then the look of the page, both against the source picture and against MuPDF's
// rendering of the PNG itself.
TEST_P(png_conversion_test, renders_pixel_identical_at_mupdfs_page_size) {
  working_folder dir;
  const QString path = dir.file(QStringLiteral("1.png"));
  // 16-bit samples are made from 8-bit ones (v * 257), so that every
  // reduction back to 8 bits agrees on the pixels.
  const QImage eight =
      test_pattern(37, 23,
                   GetParam().format == QImage::Format_Grayscale16 ? QImage::Format_Grayscale8
                                                                   : QImage::Format_RGB32);
  // Reducing to a palette may change colours. The expected pixels are taken from source, after
  // this step, so that change does not count against the conversion.
  const QImage source = GetParam().format == QImage::Format_Indexed8
                            ? eight.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)
                            : eight.convertToFormat(GetParam().format);
  save_image(source, path, "PNG");
  const pdf_owner pdf = convert(path);

  EXPECT_EQ(page_sizes(pdf.get()), std::vector<QSizeF>{mupdf_image_page_size(path)});
  const auto images = pdf_images(pdf.get());
  // More than one image is allowed; the loop holds each of them to being compressed, and the
  // search after it finds the one to examine.
  ASSERT_GE(images.size(), 1u);
  for (const auto& image : images) {
    EXPECT_NE(image.filter, "") << "stored raw";
  }
  const auto main = std::find_if(images.begin(), images.end(), [](const pdf_image& image) {
    return image.colorspace == GetParam().colorspace;
  });
  // Must end the test when nothing matches, since main is dereferenced below.
  ASSERT_NE(main, images.end());
  if (GetParam().filter != nullptr) {
    EXPECT_EQ(main->filter, GetParam().filter);
  }
  EXPECT_EQ(main->bits_per_component, GetParam().bits);
  const QByteArray file = read_bytes(path);
  // The start of the stored stream is looked for in the PNG. 64 bytes are enough to recognise it,
  // while the whole stream might not be found in one piece: a PNG may split its compressed data
  // over several chunks, with chunk headers in between.
  EXPECT_EQ(file.contains(main->raw.left(64)), GetParam().carried);

  const QImage rendered = render_page(pdf.get(), 0, source.width());
  ASSERT_EQ(rendered.size(), source.size());
  // Dropping alpha here loses nothing: the ARGB32 source was made from an RGB32 picture and is
  // opaque throughout.
  EXPECT_EQ(rendered, source.convertToFormat(QImage::Format_RGB888));
  EXPECT_EQ(rendered, mupdf_image_render(path, source.width()));
}

// Grey and RGB samples keep the file's compressed data at 8 and at 16 bits. Palette and alpha
// pictures are coded anew: the indexed one as 8-bit RGB, the two-colour one as 1-bit grey.
INSTANTIATE_TEST_SUITE_P(
    kinds, png_conversion_test,
    ::testing::Values(png_case{"grey8", QImage::Format_Grayscale8, 8, "DeviceGray", true},
                      png_case{"rgb8", QImage::Format_RGB32, 8, "DeviceRGB", true},
                      png_case{"grey16", QImage::Format_Grayscale16, 16, "DeviceGray", true},
                      png_case{"rgb16", QImage::Format_RGBX64, 16, "DeviceRGB", true},
                      png_case{"mono_palette", QImage::Format_Mono, 1, "DeviceGray", false,
                               nullptr},
                      png_case{"palette", QImage::Format_Indexed8, 8, "DeviceRGB", false},
                      png_case{"alpha", QImage::Format_ARGB32, 8, "DeviceRGB", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A BMP has no compressed stream that could be carried over, so the picture has to come out as
// FlateDecode with exactly the source's pixels.
TEST(entry_conversion, other_raster_images_are_compressed_without_loss) {
  working_folder dir;
  const QString path = dir.file(QStringLiteral("1.bmp"));
  const QImage source = test_pattern(30, 20);
  save_image(source, path, "BMP");
  const pdf_owner pdf = convert(path);
  const auto images = pdf_images(pdf.get());
  ASSERT_GE(images.size(), 1u);
  for (const auto& image : images) {
    EXPECT_NE(image.filter, "");
  }
  EXPECT_EQ(images[0].filter, "FlateDecode");
  EXPECT_EQ(render_page(pdf.get(), 0, 30), source.convertToFormat(QImage::Format_RGB888));
}

TEST(entry_conversion, a_pdf_gives_all_of_its_pages_in_order) {
  working_folder dir;
  const QString path = dir.file(QStringLiteral("2.pdf"));
  // Three different sizes, the first two being each other turned, so that a swapped, lost or
  // rotated page shows.
  const std::vector<QSizeF> sizes{{200, 300}, {300, 200}, {612, 792}};
  write_bytes(path, make_pdf(sizes));
  EXPECT_EQ(page_sizes(convert(path).get()), sizes);
}

TEST(entry_conversion, the_kind_is_read_from_the_content_not_the_name) {
  working_folder dir;
  const QImage source = test_pattern(40, 30);
  for (const QString& name :
       {QStringLiteral("12"), QStringLiteral("3.png"), QStringLiteral("4.xyz")}) {
    // Saved under a .jpg name and then renamed, so the content is a JPEG whether the final name
    // has no ending, a wrong one or an unknown one.
    save_image(source, dir.file(QStringLiteral("x.jpg")), "JPEG");
    QFile::rename(dir.file(QStringLiteral("x.jpg")), dir.file(name));
    const pdf_owner pdf = convert(dir.file(name));
    EXPECT_EQ(page_sizes(pdf.get()).size(), 1u) << name.toStdString();
    EXPECT_EQ(pdf_images(pdf.get()).at(0).filter, "DCTDecode") << name.toStdString();
  }
  // The same for a document: two pages show that it was read as a PDF and not as a picture.
  write_bytes(dir.file(QStringLiteral("5")), make_pdf({{100, 100}, {100, 100}}));
  EXPECT_EQ(page_sizes(convert(dir.file(QStringLiteral("5"))).get()).size(), 2u);
}

TEST(entry_conversion, a_photo_with_an_exif_orientation_comes_out_upright) {
  working_folder dir;
  // Stored wide: red on the left, blue on the right.
  QImage stored(80, 40, QImage::Format_RGB32);
  stored.fill(Qt::red);
  for (int y = 0; y < 40; ++y) {
    for (int x = 40; x < 80; ++x) {
      stored.setPixel(x, y, qRgb(0, 0, 255));
    }
  }
  const QString plain = dir.file(QStringLiteral("plain.jpg"));
  save_image(stored, plain, "JPEG", 95);
  const QString turned = dir.file(QStringLiteral("1.jpg"));
  // Orientation 6 asks for a quarter turn clockwise when shown, so 80 by 40 pixels become a page
  // 40 wide and 80 high.
  write_bytes(turned, with_exif_orientation(read_bytes(plain), 6));

  const pdf_owner pdf = convert(turned);
  const QSizeF size = page_sizes(pdf.get()).at(0);
  EXPECT_LT(size.width(), size.height());
  // Turned clockwise: the left (red) side is on top.
  const QImage shown = render_page(pdf.get(), 0, 40);
  ASSERT_EQ(shown.size(), QSize(40, 80));
  // JPEG is lossy, so the colours are held to limits rather than exact values, at points 30 pixels
  // away from the edge between red and blue at y = 40.
  EXPECT_GT(qRed(shown.pixel(20, 10)), 200);
  EXPECT_LT(qBlue(shown.pixel(20, 10)), 60);
  EXPECT_GT(qBlue(shown.pixel(20, 70)), 200);
  EXPECT_LT(qRed(shown.pixel(20, 70)), 60);
  // The JPEG data is still the file's own.
  EXPECT_EQ(pdf_images(pdf.get()).at(0).raw, read_bytes(turned));
}

TEST(entry_conversion, a_page_larger_than_readers_accept_is_scaled_keeping_every_pixel) {
  working_folder dir;
  const QString path = dir.file(QStringLiteral("1.png"));
  // At one point a pixel this page would be 24000 points high. Only the page shrinks: with a limit
  // of 14400 the factor is 0.6, which makes the width 30 points, while the image keeps its 50 by
  // 24000 pixels.
  QImage strip = test_pattern(50, 24000, QImage::Format_Grayscale8);
  strip.setDotsPerMeterX(2835);  // 72 dpi: one point a pixel
  strip.setDotsPerMeterY(2835);
  save_image(strip, path, "PNG");
  const pdf_owner pdf = convert(path);
  const QSizeF size = page_sizes(pdf.get()).at(0);
  EXPECT_FLOAT_EQ(float(size.height()), max_page_side);
  EXPECT_NEAR(size.width(), 50.0 * max_page_side / 24000.0, 0.01);
  const auto images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 50);
  EXPECT_EQ(images[0].height, 24000);

  const QString big_pdf = dir.file(QStringLiteral("2.pdf"));
  // Pages of a PDF are scaled one by one: 20000 by 10000 takes the factor 0.72 and becomes 14400
  // by 7200, and the page of 500 by 500 beside it stays as it is.
  write_bytes(big_pdf, make_pdf({{20000, 10000}, {500, 500}}));
  const auto sizes = page_sizes(convert(big_pdf).get());
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_NEAR(sizes[0].width(), 14400, 0.01);
  EXPECT_NEAR(sizes[0].height(), 7200, 0.01);
  EXPECT_EQ(sizes[1], QSizeF(500, 500));
}

struct small_page_case {
  const char* name;
  int width;  // pixels, at 72 dpi: one point each
  int height;
  QSizeF page;  // points
};

class small_page_test : public ::testing::TestWithParam<small_page_case> {};

// The shorter side is brought up to 3 points unless the longer one would pass 14400 first. A
// picture of 300 by 1 is tripled to 900 by 3; one of 9600 by 1 would reach 28800 that way, so it
// stops at a factor of 1.5, giving 14400 by 1.5.
TEST_P(small_page_test, a_page_under_three_points_is_scaled_up_keeping_its_shape_and_pixels) {
  const small_page_case& c = GetParam();
  working_folder dir;
  const QString path = dir.file(QStringLiteral("1.png"));
  QImage image = test_pattern(c.width, c.height);
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  save_image(image, path, "PNG");
  const pdf_owner pdf = convert(path);
  const QSizeF size = page_sizes(pdf.get()).at(0);
  // 2835 dots a metre is 72.009 dpi, not quite one point a pixel, hence the tolerance.
  EXPECT_NEAR(size.width(), c.page.width(), 0.01);
  EXPECT_NEAR(size.height(), c.page.height(), 0.01);
  const auto images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, c.width);
  EXPECT_EQ(images[0].height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    entry_conversion, small_page_test,
    ::testing::Values(small_page_case{"one_pixel", 1, 1, {3, 3}},
                      small_page_case{"two_by_one", 2, 1, {6, 3}},
                      small_page_case{"one_pixel_tall", 300, 1, {900, 3}},
                      small_page_case{"one_pixel_wide", 1, 40, {3, 120}},
                      // Scaling up stops where the longer side reaches the largest page.
                      small_page_case{"long_enough_to_reach_both_limits", 4800, 1, {14400, 3}},
                      small_page_case{"too_long_to_reach_three", 9600, 1, {14400, 1.5}},
                      small_page_case{"three_points_stays", 3, 3, {3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of too_long_to_reach_three: there 1.5 points on the shorter side are still
// accepted, here 0.72 are not.
TEST(entry_conversion, a_shape_too_long_for_both_page_limits_is_refused) {
  working_folder dir;
  const QString path = dir.file(QStringLiteral("1.png"));
  QImage image = test_pattern(20000, 1);  // 0.72 pt at the largest side
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  save_image(image, path, "PNG");
  const std::string report = failure_of(path);
  EXPECT_NE(report.find("too long and narrow"), std::string::npos) << report;
}

struct bad_entry {
  const char* name;
  // A function rather than the bytes themselves, so the content is made when the test runs and not
  // when the suite is registered.
  QByteArray (*content)();  // nullptr: a sub-folder
  const char* reason;       // part of the report after the entry's name
};

QByteArray jpeg_bytes() { return encoded(test_pattern(64, 64), "JPEG"); }

QByteArray png_bytes() { return encoded(test_pattern(64, 64), "PNG"); }

class bad_entry_test : public ::testing::TestWithParam<bad_entry> {};

// The report must begin with the entry's full path, and the reason is looked for only after that
// prefix, so a file name can never satisfy the check. rfind with position 0 matches at the very
// start or not at all.
TEST_P(bad_entry_test, fails_with_a_report_naming_the_entry_and_the_reason) {
  working_folder dir;
  const QString path = dir.file(QString::fromUtf8(GetParam().name));
  if (GetParam().content != nullptr) {
    write_bytes(path, GetParam().content());
  } else {
    dir.make_folder(QString::fromUtf8(GetParam().name));
  }
  const std::string report = failure_of(path);
  const std::string named = "entry \"" + path.toStdString() + "\": ";
  EXPECT_EQ(report.rfind(named, 0), 0u) << report;
  EXPECT_NE(report.find(GetParam().reason, named.size()), std::string::npos) << report;
}

// Unrecognised text is reported in two ways: under a .png name as an unknown image format, under
// .notes as neither an image nor a document. The first 40 bytes of the JPEG end before its picture
// data starts, yet give the same reason as a cut inside a scan.
INSTANTIATE_TEST_SUITE_P(
    entries, bad_entry_test,
    ::testing::Values(
        bad_entry{"1.png", [] { return QByteArray(); }, "the file is empty (0 bytes)"},
        bad_entry{"2.jpg", [] { return jpeg_bytes().left(40); },
                  "truncated: the picture data ends early"},
        bad_entry{"3.png", [] { return png_bytes().left(png_bytes().size() / 2); },
                  "damaged PNG image"},
        bad_entry{"4.png", [] { return QByteArray("just some text\n"); },
                  "unknown image file format"},
        bad_entry{"5.png", [] { return QByteArray(4096, '\x5a'); }, "unknown image file format"},
        bad_entry{"6.pdf",
                  [] {
                    // An entry is given by its path alone, so there is no password to open it
                    // with.
                    return encrypted_pdf(make_pdf({{100, 100}}), "secret");
                  },
                  "it is protected by a password"},
        bad_entry{"7", nullptr, "it is a folder, not an image or document"},
        bad_entry{"8.notes", [] { return QByteArray("plain text"); },
                  "it is neither an image nor a document kind that MuPDF reads"},
        bad_entry{"9.pdf",
                  [] {
                    // The inner node holds itself and nothing else: a
                    // loop that reaches no page (one that does is bound).
                    return pdf_of_objects({"<</Type/Catalog/Pages 2 0 R>>",
                                           "<</Type/Pages/Kids[3 0 R]/Count 2/MediaBox[0 0 9 9]>>",
                                           "<</Type/Pages/Parent 2 0 R/Kids[3 0 R]/Count 2>>"});
                  },
                  "it has no page that MuPDF can read"}),
    [](const auto& info) { return "entry_" + std::to_string(info.index); });

// The folder is new and nothing is written to it, so the path names no file.
TEST(entry_conversion, a_missing_entry_says_so) {
  working_folder dir;
  EXPECT_NE(failure_of(dir.file(QStringLiteral("9.png"))).find("it no longer exists"),
            std::string::npos);
}

TEST(entry_conversion, a_pdf_that_mupdf_repairs_goes_in_as_repaired) {
  working_folder dir;
  QByteArray pdf = make_pdf({{100, 200}, {300, 400}});
  // Point the cross-reference offset at nothing.
  const qsizetype at = pdf.lastIndexOf("startxref");
  // Without a match, at would be -1 and no position to replace from.
  ASSERT_GT(at, 0);
  // The offset lies far past the end of this small file, so MuPDF cannot load the table from there
  // and has to rebuild it from the objects it finds. Both pages must survive that, in their order.
  pdf.replace(at, pdf.size() - at, "startxref\n999999\n%%EOF\n");
  const QString path = dir.file(QStringLiteral("1.pdf"));
  write_bytes(path, pdf);
  EXPECT_EQ(page_sizes(convert(path).get()), (std::vector<QSizeF>{{100, 200}, {300, 400}}));
}

// The strings become objects 1, 2, 3 and so on, as their references to each other show. The
// expected sizes are those after turning: page 1 is 100 by 150 turned to 150 by 100, page 2 stays
// 50 by 60 because its own Rotate 0 overrides the root's 90, and page 3 is 200 by 300 turned to
// 300 by 200.
TEST(entry_conversion, pages_of_a_nested_page_tree_keep_what_they_inherit_and_follow_in_order) {
  working_folder dir;
  // Page 1 takes its box from the inner node and its turn from the root,
  // page 2 has its own, page 3 takes both from the root.
  write_bytes(dir.file(QStringLiteral("2.pdf")),
              pdf_of_objects({
                  "<</Type/Catalog/Pages 2 0 R>>",
                  "<</Type/Pages/Kids[3 0 R 6 0 R]/Count 3/MediaBox[0 0 200 300]/Rotate 90>>",
                  "<</Type/Pages/Parent 2 0 R/Kids[4 0 R 5 0 R]/Count 2/MediaBox[0 0 100 150]>>",
                  "<</Type/Page/Parent 3 0 R>>",
                  "<</Type/Page/Parent 3 0 R/MediaBox[0 0 50 60]/Rotate 0>>",
                  "<</Type/Page/Parent 2 0 R>>",
              }));
  write_image(dir.file(QStringLiteral("1.png")), 40, 30, "PNG");
  // Built by hand instead of with convert, because several entries go into one document. The same
  // PNG before and after the PDF shows that its pages land between the two; 40 by 30 pixels give
  // 30 by 22.5 points, 0.75 a pixel.
  const pdf_owner doc = new_pdf_document();
  append_entry(doc.get(), dir.file(QStringLiteral("1.png")));
  append_entry(doc.get(), dir.file(QStringLiteral("2.pdf")));
  append_entry(doc.get(), dir.file(QStringLiteral("1.png")));
  const pdf_owner saved = open_pdf(pdf_bytes(doc.get()));
  EXPECT_EQ(page_sizes(saved.get()),
            (std::vector<QSizeF>{{30, 22.5}, {150, 100}, {50, 60}, {300, 200}, {30, 22.5}}));

  // One level under the root, each page naming it as its parent.
  fz_context* ctx = mupdf_context();
  // Follows the keys from the trailer to the root of the page tree; the null pointer ends the list
  // of keys. The objects got here are borrowed from the document, so they are not released, and
  // saved must outlive them.
  pdf_obj* pages =
      pdf_dict_getl(ctx, pdf_trailer(ctx, saved.get()), PDF_NAME(Root), PDF_NAME(Pages), nullptr);
  pdf_obj* kids = pdf_dict_get(ctx, pages, PDF_NAME(Kids));
  // Count is the number of pages below the node and Kids lists its direct children. Both being 5
  // means that no inner node is left between the root and the pages.
  EXPECT_EQ(pdf_dict_get_int(ctx, pages, PDF_NAME(Count)), 5);
  ASSERT_EQ(pdf_array_len(ctx, kids), 5);
  for (int i = 0; i < 5; ++i) {
    pdf_obj* page = pdf_array_get(ctx, kids, i);
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page))) << i;
    // A result of 0 means equal. A page still naming its old inner node would differ here, even
    // though its size came out right.
    EXPECT_TRUE(pdf_objcmp(ctx, pdf_dict_get(ctx, page, PDF_NAME(Parent)), pages) == 0) << i;
  }
}

}  // namespace
}  // namespace quirefold::testing
