// Runs with a page layout: every kind of picture placed as it asks, its
// data carried as without it, documents keeping their own pages; and the
// title of the document.

#include "assembly/run/pdf_assembly.h"

#include "conformance_fixtures.h"
#include "support.h"

#include <libheif/heif.h>

#include <webp/encode.h>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

// How far a page's side or a picture's edge may be from the one worked out
// by hand, in points.
constexpr double tolerance = 0.5;

// 210 mm and 297 mm at 72 points to 25.4 mm.
constexpr double a4_width = 595.276;
constexpr double a4_height = 841.890;

// A4 with 10 mm (28.346 pt) margins, turned to each picture: a picture of
// 4 × 3 fills the 538.583 pt of the area's height, 718.110 pt wide.
const QRectF landscape_four_by_three(QPointF(61.890, 28.346), QPointF(780.000, 566.929));
// The upright page is filled across its width: 538.583 pt wide and 718.110 pt high, which leaves
// (841.890 - 718.110) / 2 = 61.890 pt above and below.
const QRectF portrait_three_by_four(QPointF(28.346, 61.890), QPointF(566.929, 780.000));

// The fit is left at its default, which the expected rectangles above rely on: the whole picture,
// scaled up to the margins and centred.
page_layout a4_auto_with_margins() {
  page_layout layout;
  layout.page_size = page_extent{595.276f, 841.890f};
  layout.orientation = page_orientation::as_picture;
  layout.margin = 28.346f;
  return layout;
}

void bind(const QString& folder, const QString& output, const run_options& options,
          size_t memory_budget = default_memory_budget) {
  run_progress progress;
  bind_folder(folder, output, progress, options, memory_budget);
}

run_options laid_out(const page_layout& layout) {
  run_options options;
  options.layout = layout;
  return options;
}

// 72 dpi is 2834.6 dots per metre, rounded to 2835, so a pixel comes out as a point to well within
// the tolerance. The image is taken by value, so the caller's keeps its own resolution.
QImage at_72_dpi(QImage image) {
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  return image;
}

// The four edges are compared rather than a corner and a size, so a picture that is shifted and
// one that is scaled wrongly both show.
void expect_near(const QRectF& got, const QRectF& expected, const std::string& where) {
  EXPECT_NEAR(got.left(), expected.left(), tolerance) << where;
  EXPECT_NEAR(got.top(), expected.top(), tolerance) << where;
  EXPECT_NEAR(got.right(), expected.right(), tolerance) << where;
  EXPECT_NEAR(got.bottom(), expected.bottom(), tolerance) << where;
}

void expect_size(const QSizeF& got, double width, double height, const std::string& where) {
  EXPECT_NEAR(got.width(), width, tolerance) << where;
  EXPECT_NEAR(got.height(), height, tolerance) << where;
}

// An uncompressed RGB TIFF of one image a picture, at 72 dpi.
QByteArray tiff_of(const std::vector<QImage>& pictures) {
  // The header: "II" for little-endian, 42 as the asterisk and a zero, then four bytes for the
  // offset of the first directory, which is filled in once that is known.
  QByteArray file("II*\0\0\0\0\0", 8);
  qsizetype next_link = 4;  // where the offset of the next directory goes
  // Writes over bytes already there. data() is asked for anew each time, because appending may
  // have moved the buffer.
  const auto put32 = [&file](qsizetype at, quint32 value) {
    qToLittleEndian(value, file.data() + at);
  };
  const auto append16 = [&file](quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    file.append(bytes, 2);
  };
  const auto append32 = [&file](quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    file.append(bytes, 4);
  };
  // Each picture adds its pixels, then the values too long for a directory field, then its
  // directory. For 40 × 30 pixels: 3600 bytes from 8, the resolution at 3608, the bit depths at
  // 3616, the directory at 3622 and its link to the next one at 3768.
  for (const QImage& picture : pictures) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const auto data = quint32(file.size());
    for (int y = 0; y < rgb.height(); ++y) {
      file.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    }
    // TIFF wants directories and the values they point to at even offsets, and an odd width times
    // an odd height gives an odd number of bytes.
    if (file.size() % 2 != 0) {
      file.append('\0');
    }
    // The rational 72/1, which the horizontal and the vertical resolution both point to.
    const auto resolution = quint32(file.size());
    append32(72);
    append32(1);
    const auto bits = quint32(file.size());
    append16(8);
    append16(8);
    append16(8);
    // Has to come before the directory's first byte is appended, as the file's size is the
    // directory's offset only at this moment.
    put32(next_link, quint32(file.size()));
    struct field {
      quint16 tag;
      quint16 type;  // 3 short, 4 long, 5 rational
      quint32 count;
      quint32 value;
    };
    const auto size = quint32(rgb.width() * rgb.height() * 3);
    // TIFF requires the fields in ascending order of their tags, so a new one goes in at its
    // place.
    const field fields[] = {
        {256, 4, 1, quint32(rgb.width())},
        {257, 4, 1, quint32(rgb.height())},
        {258, 3, 3, bits},
        {259, 3, 1, 1},  // no compression
        {262, 3, 1, 2},  // RGB
        {273, 4, 1, data},
        {277, 3, 1, 3},
        {278, 4, 1, quint32(rgb.height())},
        {279, 4, 1, size},
        {282, 5, 1, resolution},
        {283, 5, 1, resolution},
        {296, 3, 1, 2},  // inches
    };
    append16(quint16(std::size(fields)));
    for (const field& f : fields) {
      append16(f.tag);
      append16(f.type);
      append32(f.count);
      // A lone short fits in the four bytes of the value and leaves two of them zero. The three
      // bit depths take six bytes, so that field holds their offset instead.
      if (f.type == 3 && f.count == 1) {
        append16(quint16(f.value));
        append16(0);
      } else {
        append32(f.value);
      }
    }
    // The link after the last field starts as zero, which ends the chain. A further picture
    // overwrites it with the offset of its own directory.
    next_link = file.size();
    append32(0);
  }
  return file;
}

QByteArray lossy_webp(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  uint8_t* webp = nullptr;
  // The encoder is told the length of a line in memory, padding included, and allocates the result
  // itself. That is copied into `bytes` before WebPFree releases it.
  const size_t size =
      WebPEncodeRGB(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()), 80, &webp);
  QByteArray bytes(reinterpret_cast<const char*>(webp), qsizetype(size));
  WebPFree(webp);
  return bytes;
}

// A binary PPM has a text header and then the pixels without padding, so each line is cut to three
// bytes a pixel. The format has no place for a resolution.
QByteArray ppm_of(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  QByteArray file =
      QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1();
  for (int y = 0; y < rgb.height(); ++y) {
    file.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
  }
  return file;
}

// Every kind of picture, 4 × 3 or 3 × 4 as it shows, and two documents.
struct layout_entry {
  const char* name;
  bool landscape;  // as it shows, upright
};

// In page order, with a row for each page: 8.tif has two, one for each of its images. The two
// documents are left out, as their pages follow these and are checked by themselves.
const layout_entry entries[] = {
    {"1.jpg", true},  {"2.jpg", false},  // turned by its EXIF orientation
    {"3.png", false}, {"4.png", true},   // carried; a palette, decoded
    {"5.ppm", false}, {"6.bmp", true},  {"7.webp", true},
    {"8.tif", true},  {"8.tif", false},  // two pages
};

void write_entries(const QString& pics) {
  const QImage wide = at_72_dpi(test_pattern(40, 30));
  const QImage tall = at_72_dpi(test_pattern(30, 40));
  const QString in = pics + QLatin1Char('/');
  save_image(wide, in + QStringLiteral("1.jpg"), "JPEG");
  // Orientation 6 asks for a quarter turn clockwise, so the 40 × 30 pixels stored here show as 30
  // × 40, and the table counts this JPEG as upright.
  write_bytes(in + QStringLiteral("2.jpg"), with_exif_orientation(encoded(wide, "JPEG"), 6));
  save_image(tall, in + QStringLiteral("3.png"), "PNG");
  save_image(wide.convertToFormat(QImage::Format_Indexed8), in + QStringLiteral("4.png"), "PNG");
  write_bytes(in + QStringLiteral("5.ppm"), ppm_of(tall));
  save_image(wide, in + QStringLiteral("6.bmp"), "BMP");
  write_bytes(in + QStringLiteral("7.webp"), lossy_webp(wide));
  write_bytes(in + QStringLiteral("8.tif"), tiff_of({wide, tall}));
  write_bytes(in + QStringLiteral("9.pdf"), make_pdf({{100, 50}}));
  // Numbered 10, so it is the last page only if names are ordered by their numbers; compared as
  // plain text it would come right after 1.jpg.
  write_bytes(in + QStringLiteral("10.svg"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
              "<rect x=\"2\" y=\"2\" width=\"9\" height=\"5\" fill=\"teal\"/></svg>\n");
}

TEST(page_layout_run, places_every_kind_of_picture_and_leaves_documents_their_pages) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_entries(pics);
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, laid_out(a4_auto_with_margins()));

  const pdf_owner pdf = open_pdf_file(output);
  const std::vector<QSizeF> sizes = page_sizes(pdf.get());
  // A page for each row of the table and one for each of the two documents. This has to hold
  // before the sizes are indexed below.
  ASSERT_EQ(sizes.size(), std::size(entries) + 2);
  for (size_t page = 0; page < std::size(entries); ++page) {
    const layout_entry& entry = entries[page];
    const std::string where = "page " + std::to_string(page + 1) + ", " + entry.name;
    // The page turns with the picture as it shows: 841.890 × 595.276 for a wide one and the
    // reverse for a tall one.
    if (entry.landscape) {
      expect_size(sizes[page], a4_height, a4_width, where);
    } else {
      expect_size(sizes[page], a4_width, a4_height, where);
    }
    const std::vector<QRectF> images = image_rects(pdf.get(), int(page));
    ASSERT_EQ(images.size(), 1u) << where;
    expect_near(images[0], entry.landscape ? landscape_four_by_three : portrait_three_by_four,
                where);
  }
  // The PDF and the SVG as they are.
  expect_size(sizes[std::size(entries)], 100, 50, "the PDF");
  expect_size(sizes[std::size(entries) + 1], 20, 10, "the SVG");

  // Both JPEGs carried as their files are.
  std::vector<QByteArray> carried;
  // Gathers each image's data as it is stored, still encoded, to compare it with the files.
  for (const pdf_image& image : pdf_images(pdf.get())) {
    carried.push_back(image.raw);
  }
  // Searched for anywhere in the list, so the order of the images does not matter. 2.jpg has to
  // match too, which means that the page turns it and its data is not encoded again.
  for (const char* jpeg : {"1.jpg", "2.jpg"}) {
    const QByteArray file = read_bytes(pics + QLatin1Char('/') + QLatin1String(jpeg));
    EXPECT_NE(std::find(carried.begin(), carried.end(), file), carried.end()) << jpeg;
  }
}

// A layout may change where a picture is drawn but never its data. The layouts are every fit with
// every orientation on A4, 15 in all, and three that use the margin and the resolution.
TEST(page_layout_run, carries_a_jpeg_unchanged_under_every_layout) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  save_image(at_72_dpi(test_pattern(40, 30)), pics + QStringLiteral("/1.jpg"), "JPEG");
  const QByteArray jpeg = read_bytes(pics + QStringLiteral("/1.jpg"));
  std::vector<page_layout> layouts;
  for (const picture_fit fit : {picture_fit::into, picture_fit::fill, picture_fit::exact,
                                picture_fit::shrink, picture_fit::enlarge}) {
    for (const page_orientation orientation :
         {page_orientation::portrait, page_orientation::landscape, page_orientation::as_picture}) {
      page_layout layout = a4_auto_with_margins();
      layout.fit = fit;
      layout.orientation = orientation;
      layouts.push_back(layout);
    }
  }
  // This layout and the next set no page size, so the page is made around the picture; the third
  // sets size, margin, resolution and fit together.
  page_layout margin_only;
  margin_only.margin = 10;
  page_layout dpi_only;
  dpi_only.dpi = 300;
  page_layout everything = a4_auto_with_margins();
  everything.dpi = 150;
  everything.fit = picture_fit::fill;
  layouts.insert(layouts.end(), {margin_only, dpi_only, everything});
  for (size_t row = 0; row < layouts.size(); ++row) {
    const QString output = dir.file(QStringLiteral("%1.pdf").arg(row));
    bind(pics, output, laid_out(layouts[row]));
    const pdf_owner pdf = open_pdf_file(output);
    const std::vector<pdf_image> images = pdf_images(pdf.get());
    ASSERT_EQ(images.size(), 1u) << "layout " << row;
    EXPECT_EQ(images[0].filter, "DCTDecode") << "layout " << row;
    // Compared inside EXPECT_TRUE, so that a failure names the layout and does not print the bytes
    // of two JPEGs.
    EXPECT_TRUE(images[0].raw == jpeg) << "layout " << row;
  }
}

TEST(page_layout_run, fill_shows_only_what_lies_inside_the_margins) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  save_image(at_72_dpi(test_pattern(40, 30)), pics + QStringLiteral("/1.png"), "PNG");
  page_layout layout;
  layout.page_size = page_extent{400, 300};
  layout.fit = picture_fit::fill;
  layout.margin = 10;
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, laid_out(layout));
  const pdf_owner pdf = open_pdf_file(output);
  // 380 × 280 inside the margins: 9.5 times, 380 × 285, cut to 380 × 280.
  const std::vector<QRectF> images = image_rects(pdf.get(), 0);
  ASSERT_EQ(images.size(), 1u);
  // The placed picture reaches past the margins: 285 pt centred on an area 280 pt high stick out
  // 2.5 pt above and below, from 7.5 to 292.5. The next line measures what is left of it after
  // clipping.
  expect_near(images[0], QRectF(QPointF(10, 7.5), QPointF(390, 292.5)), "the picture");
  expect_near(drawn_bounds(pdf.get(), 0), QRectF(QPointF(10, 10), QPointF(390, 290)), "shown");
}

TEST(page_layout_run, dpi_and_margin_without_a_page_size_make_the_page_around_the_picture) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  // 40 × 30 pixels at 72 dpi, and a PNM, which states none.
  save_image(at_72_dpi(test_pattern(40, 30)), pics + QStringLiteral("/1.png"), "PNG");
  write_bytes(pics + QStringLiteral("/2.ppm"), ppm_of(test_pattern(40, 30)));
  page_layout layout;
  // Overrides the 72 dpi that the PNG states and serves the PNM, which states nothing, so both
  // pages come out alike.
  layout.dpi = 144;  // half a point a pixel
  layout.margin = 5;
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind(pics, output, laid_out(layout));
  const pdf_owner pdf = open_pdf_file(output);
  const std::vector<QSizeF> sizes = page_sizes(pdf.get());
  ASSERT_EQ(sizes.size(), 2u);
  for (int page = 0; page < 2; ++page) {
    const std::string where = "page " + std::to_string(page + 1);
    // 40 × 30 pixels at half a point are 20 × 15 pt, and 5 pt of margin on each side make the page
    // 30 × 25.
    expect_size(sizes[size_t(page)], 30, 25, where);
    const std::vector<QRectF> images = image_rects(pdf.get(), page);
    ASSERT_EQ(images.size(), 1u) << where;
    expect_near(images[0], QRectF(QPointF(5, 5), QPointF(25, 20)), where);
  }
}

// Without a page size, orientation and fit have nothing to act on: the
// run makes what it makes without options, which is what the window makes.
TEST(page_layout_run, without_a_page_size_orientation_and_fit_change_no_byte) {
  // Holds the dates still over the three runs; otherwise runs in different seconds would differ in
  // their dates and the bytes could not be compared.
  const fixed_output_time dated;
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  write_entries(pics);
  const QString window = dir.file(QStringLiteral("window.pdf"));
  // The overload without options, whose bytes are the measure for the other two runs.
  bind_folder(pics, window, [](const QString&) {});
  const QString plain = dir.file(QStringLiteral("plain.pdf"));
  bind(pics, plain, run_options{});
  // page_size is left unset, which is what takes the effect from the two settings below.
  page_layout layout;
  layout.orientation = page_orientation::landscape;
  layout.fit = picture_fit::fill;
  const QString turned = dir.file(QStringLiteral("turned.pdf"));
  bind(pics, turned, laid_out(layout));
  const QByteArray expected = read_bytes(window);
  // Three empty files would also be equal to each other.
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_TRUE(read_bytes(plain) == expected);
  EXPECT_TRUE(read_bytes(turned) == expected);
  EXPECT_FALSE(expected.contains("/Title"));
}

// The raw bytes of the output's title, or none.
std::optional<QByteArray> raw_title(pdf_document* doc) {
  pdf_obj* const title = mupdf_call(
      [&](fz_context* ctx) { return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Info/Title"); });
  // A title that is absent is told apart from one that is there but empty.
  if (title == nullptr) {
    return std::nullopt;
  }
  const char* bytes = mupdf_call([&](fz_context* ctx) { return pdf_to_str_buf(ctx, title); });
  // The length is asked for separately, because a title in UTF-16 holds zero bytes, at which a C
  // string would end.
  const size_t length = mupdf_call([&](fz_context* ctx) { return pdf_to_str_len(ctx, title); });
  return QByteArray(bytes, qsizetype(length));
}

TEST(page_layout_run, the_title_goes_into_the_info_of_a_run_written_in_parts) {
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  // Each page has a height of its own, so the heights read back below show that no page is lost or
  // out of order.
  write_pages(pics, {{QStringLiteral("1.jpg"), 10},
                     {QStringLiteral("2.jpg"), 20},
                     {QStringLiteral("3.jpg"), 30}});
  struct title_case {
    const char* title;  // UTF-8
    QByteArray raw;     // as the PDF stores it
  };
  // The length is given for the second title because of its zero bytes: the two of the byte order
  // mark and two for each of five characters make 12.
  const title_case cases[] = {
      {"Scans of May", QByteArray("Scans of May")},
      // Beyond ASCII: UTF-16, big-endian, after its byte order mark.
      {"第一章 é", QByteArray("\xfe\xff\x7b\x2c\x4e\x00\x7a\xe0\x00\x20\x00\xe9", 12)},
  };
  for (const title_case& row : cases) {
    run_options options;
    options.title = QString::fromUtf8(row.title);
    const QString output = dir.file(QStringLiteral("out.pdf"));
    // Every entry written out as soon as it is added.
    bind(pics, output, options, 1);
    // One startxref means one cross-reference section to start from, although the output was
    // written in parts.
    EXPECT_EQ(read_bytes(output).count("startxref"), 1);
    const pdf_owner pdf = open_pdf_file(output);
    // The function returns an optional, so a missing title fails here as well as a wrong one.
    EXPECT_EQ(raw_title(pdf.get()), row.raw) << row.title;
    EXPECT_EQ(page_heights(output), (std::vector<double>{10, 20, 30}));
    // The update that adds it is a sound one (qpdf is installed by
    // scripts/setup).
    QProcess check;
    // qpdf sends its warnings to standard error; merged, they are in the report that is searched
    // below.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), output});
    ASSERT_TRUE(check.waitForFinished(60000)) << "qpdf did not run";
    const QString report = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("WARNING"))) << report.toStdString();
  }
}

// ---- One default resolution

// A big-endian EXIF block stating `dpi` both ways, in inches; empty for 0.
QByteArray exif_at(int dpi) {
  if (dpi == 0) {
    return {};
  }
  // The header of a big-endian TIFF: "MM" and 42. The offset of the directory follows, 8, which is
  // right behind the header.
  QByteArray exif("MM\0\x2a", 4);
  const auto u16 = [&](int value) { exif.append(char(value >> 8)).append(char(value & 0xff)); };
  const auto u32 = [&](quint32 value) {
    u16(int(value >> 16));
    u16(int(value & 0xffff));
  };
  u32(8);
  u16(3);  // XResolution and YResolution (RATIONAL, at 50 and 58), ResolutionUnit
  // Both tags are rationals, too long for the field, so they hold offsets. The directory runs from
  // 8 with 2 bytes of count, 3 fields of 12 bytes and 4 bytes of link, which puts the first
  // rational at 50 and the second at 58. Another field would move both by 12.
  for (const int tag : {0x011a, 0x011b}) {
    u16(tag);
    u16(5);
    u32(1);
    u32(tag == 0x011a ? 50 : 58);
  }
  u16(0x0128);
  u16(3);
  u32(1);
  // In big-endian order a short has to stand in the first two bytes of the four-byte value, so the
  // zero goes after it. Written as one 32-bit number, the 2 would land in the wrong half.
  u16(2);  // inches
  u16(0);
  // No further directory.
  u32(0);
  // The two rationals, `dpi` over 1, at the offsets given above.
  for (int i = 0; i < 2; ++i) {
    u32(quint32(dpi));
    u32(1);
  }
  return exif;
}

// A HEIC or AVIF of `image` written through libheif, which heif-enc gives
// no EXIF of a PNG; `exif` as its EXIF item where not empty.
QByteArray heif_with_exif(const QImage& image, bool av1, const QByteArray& exif) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, av1 ? heif_compression_AV1 : heif_compression_HEVC,
                                      &encoder);
  heif_image* picture = heif_rgb_picture(image);
  heif_encoder_set_lossy_quality(encoder, 80);
  heif_image_handle* handle = nullptr;
  // Encoding also hands back a handle to the new image, which the EXIF has to be attached to, so
  // the order is encode, add, release.
  EXPECT_EQ(heif_context_encode_image(context, picture, encoder, nullptr, &handle).code,
            heif_error_Ok);
  if (!exif.isEmpty()) {
    EXPECT_EQ(
        heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())).code,
        heif_error_Ok);
  }
  heif_image_handle_release(handle);
  heif_image_release(picture);
  heif_encoder_release(encoder);
  // Has to be written out before the context is freed, as the context holds the encoded image and
  // its metadata.
  const QByteArray out = heif_written(context);
  heif_context_free(context);
  return out;
}

// The size comes first, big-endian, and counts the eight bytes of size and type as well: a body of
// 4 bytes gives 12. `type` has to be four characters long, since exactly four are copied.
QByteArray box(const char* type, const QByteArray& body) {
  QByteArray out;
  const auto size = quint32(body.size() + 8);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.append(char((size >> shift) & 0xff));
  }
  return out + QByteArray(type, 4) + body;
}

// A JPEG XL codestream in the container, `exif` in an Exif box where not
// empty (cjxl 0.7 carries no EXIF of a PNG over).
QByteArray jxl_container(const QByteArray& codestream, const QByteArray& exif) {
  // The container starts with the signature box and then the file type box: brand, a version of
  // zero and one compatible brand. Lengths are given where the bytes include zeros.
  QByteArray out =
      box("JXL ", QByteArray("\r\n\x87\n", 4)) + box("ftyp", QByteArray("jxl \0\0\0\0jxl ", 12));
  if (!exif.isEmpty()) {
    // The four zero bytes are the offset from there to the TIFF header of the EXIF block, which
    // follows at once.
    out += box("Exif", QByteArray(4, '\0') + exif);
  }
  return out + box("jxlc", codestream);
}

// The expected sides are pixels times 72 over the resolution: 1200 × 900 gives 900 × 675 pt at 96
// dpi and 288 × 216 pt at 300. The suffix of `entry` decides which tool writes the picture.
struct resolution_case {
  const char* name;
  const char* entry;
  int dpi;  // stated; 0: none
  double width;
  double height;
};

class default_resolution_test : public ::testing::TestWithParam<resolution_case> {};

// The same 1200 × 900 photo: at the resolution it states in any kind, and
// at the one default for pictures (96 dpi) where it states none.
TEST_P(default_resolution_test, one_picture_makes_one_page_size_in_every_kind) {
  const resolution_case& row = GetParam();
  working_folder dir;
  const QString pics = dir.make_folder(QStringLiteral("pics"));
  const QString entry = pics + QLatin1Char('/') + QString::fromLatin1(row.entry);
  // The source and the files made on the way lie outside the folder that is bound, so that the run
  // finds a single entry.
  const QString source = dir.file(QStringLiteral("source.png"));
  // No pHYs chunk, and no resolution in what ImageMagick writes of it.
  magick({"-size", "1200x900", "gradient:teal-orange", "-depth", "8", "-strip", source});
  const QByteArray exif = exif_at(row.dpi);
  const QString kind = QFileInfo(entry).suffix();
  // The units come with the number, as a density without them could be read as dots per
  // centimetre. Where the row states no resolution this list is not used.
  const QStringList density{"-units", "PixelsPerInch", "-density", QString::number(row.dpi)};
  // ImageMagick writes the resolution into the PNG and the JPEG themselves; the kinds below get
  // theirs from the EXIF block.
  if (kind == QLatin1String("png") || kind == QLatin1String("jpg")) {
    magick(QStringList{source} + (row.dpi != 0 ? density : QStringList{"-strip"}) +
           QStringList{entry});
  } else if (kind == QLatin1String("webp")) {
    const QString plain = dir.file(QStringLiteral("plain.webp"));
    run_program(QStringLiteral("cwebp"), {"-quiet", source, "-o", plain});
    if (exif.isEmpty()) {
      // With nothing to add, the encoder's file is moved into the folder as it is.
      QFile::rename(plain, entry);
    } else {
      const QString block = dir.file(QStringLiteral("exif.bin"));
      write_bytes(block, exif);
      // webpmux puts the block beside the picture's data without encoding it again.
      run_program(QStringLiteral("webpmux"), {"-set", "exif", block, plain, "-o", entry});
    }
  } else if (kind == QLatin1String("heic") || kind == QLatin1String("avif")) {
    write_bytes(entry, heif_with_exif(QImage(source), kind == QLatin1String("avif"), exif));
  } else {
    // What is left is JPEG XL: encoded first, then wrapped in a container built here, the one
    // place for the EXIF.
    const QString codestream = dir.file(QStringLiteral("plain.jxl"));
    run_program(QStringLiteral("cjxl"), {source, codestream, "-d", "1"});
    write_bytes(entry, jxl_container(read_bytes(codestream), exif));
  }
  const QString output = dir.file(QStringLiteral("out.pdf"));
  bind_folder(pics, output, [](const QString&) {});
  const std::vector<QSizeF> sizes = page_sizes(output);
  ASSERT_EQ(sizes.size(), 1u);
  expect_size(sizes[0], row.width, row.height, row.name);
}

// Each kind is there twice, without a resolution and at 300 dpi. A kind that fell back on a
// default of its own, such as 72 dpi, would give 1200 × 900 pt in its first row.
INSTANTIATE_TEST_SUITE_P(
    kinds, default_resolution_test,
    ::testing::Values(resolution_case{"png", "1.png", 0, 900, 675},
                      resolution_case{"jpeg", "1.jpg", 0, 900, 675},
                      resolution_case{"webp", "1.webp", 0, 900, 675},
                      resolution_case{"heic", "1.heic", 0, 900, 675},
                      resolution_case{"avif", "1.avif", 0, 900, 675},
                      resolution_case{"jpeg_xl", "1.jxl", 0, 900, 675},
                      resolution_case{"png_at_300_dpi", "1.png", 300, 288, 216},
                      resolution_case{"jpeg_at_300_dpi", "1.jpg", 300, 288, 216},
                      resolution_case{"webp_exif_at_300_dpi", "1.webp", 300, 288, 216},
                      resolution_case{"heic_exif_at_300_dpi", "1.heic", 300, 288, 216},
                      resolution_case{"avif_exif_at_300_dpi", "1.avif", 300, 288, 216},
                      resolution_case{"jpeg_xl_exif_at_300_dpi", "1.jxl", 300, 288, 216}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
