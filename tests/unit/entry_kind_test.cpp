#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/entry_file.h"

#include "conformance_fixtures.h"
#include "support.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace quirefold::testing {
namespace {

struct kind_case {
  const char* name;
  const char* file;  // its name: a few kinds MuPDF tells by name
  QByteArray (*bytes)();
  const char* kind;  // the description of the kind that adds its pages
};

// A real encoder's output, for formats that can simply be written. The others are given as
// hand-written signatures.
QByteArray picture(const char* format) {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return encoded(image, format);
}

// A picture of 4 × 3 pixels written by ImageMagick as `format`.
QByteArray converted_picture(const char* format) {
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("in.png"));
  const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(format));
  write_bytes(png, picture("PNG"));
  magick({png, out});
  return read_bytes(out);
}

// An entry named `name` holding `bytes`, as the run reads one.
entry_data entry_of(const QString& name, const QByteArray& bytes) {
  entry_data entry{name, buffer_owner(mupdf_call([&](fz_context* ctx) {
                     return fz_new_buffer_from_copied_data(
                         ctx, reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()));
                   }))};
  entry.format = image_format(entry.file.get());
  return entry;
}

class entry_kind_test : public ::testing::TestWithParam<kind_case> {};

// Through the table as the run goes through it, each kind's hand-on
// included (a TIFF, once checked, is MuPDF's picture).
TEST_P(entry_kind_test, is_the_first_of_the_table_that_takes_the_entry) {
  entry_data entry = entry_of(QString::fromLatin1(GetParam().file), GetParam().bytes());
  const pdf_owner doc = new_pdf_document();
  entry_pages pages{doc.get(), nullptr};
  EXPECT_STREQ(add_entry_pages(entry, pages).description, GetParam().kind);
  EXPECT_EQ(mupdf_call([&](fz_context* ctx) { return pdf_count_pages(ctx, doc.get()); }), 1);
}

INSTANTIATE_TEST_SUITE_P(
    kinds, entry_kind_test,
    ::testing::Values(
        kind_case{"jpeg", "1", [] { return picture("JPEG"); }, "JPEG image"},
        kind_case{"png", "1", [] { return picture("PNG"); }, "PNG image"},
        kind_case{"pnm", "1", [] { return QByteArray("P5 4 3 255\n") + QByteArray(12, '\x40'); },
                  "PNM image"},
        kind_case{"jpeg_2000", "1", [] { return converted_picture("jp2"); }, "JPEG 2000 image"},
        kind_case{"tiff", "1", [] { return converted_picture("tif"); }, "picture"},
        kind_case{"bmp", "1", [] { return picture("BMP"); }, "BMP image"},
        kind_case{"gif", "1", [] { return converted_picture("gif"); }, "picture"},
        kind_case{"webp", "1", [] { return converted_picture("webp"); }, "WebP image"},
        kind_case{"pdf", "1",
                  [] {
                    return make_pdf({{100, 50}});
                  },
                  "PDF document"},
        // Readers find the header within the first kilobyte.
        kind_case{"pdf_after_other_bytes", "1",
                  [] {
                    return QByteArray(600, ' ') + make_pdf({{100, 50}});
                  },
                  "PDF document"},
        kind_case{"svg_by_its_name", "1.svg",
                  [] {
                    return QByteArray(
                        "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
                        "<rect width='40' height='30' fill='teal'/></svg>");
                  },
                  "document"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the leading bytes tell most kinds apart; the rest is padding.
QByteArray padded(const QByteArray& head) { return head + QByteArray(32, '\0'); }

struct refused_case {
  const char* name;
  QByteArray bytes;
  const char* reason;  // words of the kind that took it and refused it
};

class entry_kind_refusal_test : public ::testing::TestWithParam<refused_case> {};

// A header alone: the kind it names takes the entry, and its reader
// refuses it, which tells which kind took it.
TEST_P(entry_kind_refusal_test, is_taken_by_the_kind_its_content_names) {
  entry_data entry = entry_of(QStringLiteral("1"), GetParam().bytes);
  const pdf_owner doc = new_pdf_document();
  entry_pages pages{doc.get(), nullptr};
  try {
    add_entry_pages(entry, pages);
    ADD_FAILURE() << "taken";
  } catch (const std::exception& failure) {
    EXPECT_NE(std::string(failure.what()).find(GetParam().reason), std::string::npos)
        << failure.what();
  }
}

constexpr char not_read[] = "neither an image nor a document kind that MuPDF reads";

INSTANTIATE_TEST_SUITE_P(
    headers, entry_kind_refusal_test,
    ::testing::Values(
        refused_case{"webp", padded(QByteArray("RIFF\x20\0\0\0WEBPVP8 ", 16)), "libwebp"},
        refused_case{"riff_of_sound", padded(QByteArray("RIFF\x20\0\0\0WAVEfmt ", 16)), not_read},
        refused_case{"heic",
                     padded(QByteArray("\0\0\0\x18"
                                       "ftypheic\0\0\0\0mif1heic",
                                       24)),
                     "libheif"},
        refused_case{"avif",
                     padded(QByteArray("\0\0\0\x18"
                                       "ftypavif\0\0\0\0mif1avif",
                                       24)),
                     "libavif"},
        refused_case{"avif_sequence",
                     padded(QByteArray("\0\0\0\x18"
                                       "ftypavis\0\0\0\0avismsf1",
                                       24)),
                     "libavif"},
        refused_case{"mp4_video",
                     padded(QByteArray("\0\0\0\x18"
                                       "ftypisom\0\0\0\0isommp41",
                                       24)),
                     not_read},
        refused_case{"jpeg_xl_codestream", padded(QByteArray("\xff\x0a\xfa\x1f", 4)), "libjxl"},
        refused_case{"jpeg_xl_container", padded(QByteArray("\0\0\0\x0cJXL \r\n\x87\n", 12)),
                     "libjxl"},
        // What MuPDF recognises as a picture is one, whatever follows.
        refused_case{"picture_before_a_pdf_header", padded("GIF89a") + padded("%PDF-1.7\n"),
                     "image width"},
        refused_case{"unknown_content", padded("PK\x03\x04"), not_read}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
