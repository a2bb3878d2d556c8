/*
 * Checks which kind the converter assigns to an entry from its bytes alone. Each row supplies some
 * content, either a small encoded picture or just a file signature with padding; the test wraps it
 * in an entry, fills in the image format and compares the description of the kind that kind_of
 * returns. The entry has the same name, without an extension, throughout, so a result can only
 * come from the content.
 */
#include "assembly/kinds/entry_kind.h"
#include "assembly/kinds/entry_file.h"

#include "support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace quirefold::testing {
namespace {

struct kind_case {
  const char* name;
  QByteArray bytes;
  const char* kind;  // its description
};

// A real encoder's output, for formats that can simply be written. The others are given as
// hand-written signatures.
QByteArray picture(const char* format) {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return encoded(image, format);
}

// Only the leading bytes tell most kinds apart; the rest is padding.
QByteArray padded(const QByteArray& head) { return head + QByteArray(32, '\0'); }

class entry_kind_test : public ::testing::TestWithParam<kind_case> {};

TEST_P(entry_kind_test, is_the_first_of_the_table_that_recognises_the_content) {
  const QByteArray& bytes = GetParam().bytes;
  // The buffer holds its own copy of the bytes, so the entry doesn't depend on the parameter's
  // storage.
  entry_data entry{QStringLiteral("1"), buffer_owner(mupdf_call([&](fz_context* ctx) {
                     return fz_new_buffer_from_copied_data(
                         ctx, reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()));
                   }))};
  // Set from the same buffer before kind_of is asked, so that the entry it sees is complete.
  entry.format = image_format(entry.file.get());
  // Compares the text; EXPECT_EQ on two char pointers would compare addresses.
  EXPECT_STREQ(kind_of(entry).description, GetParam().kind);
}

// Signatures with zero bytes are given an explicit length, as a plain C string would end at the
// first zero. The literals are split after \x18 because the f of ftyp would be read as another hex
// digit. RIFF and ftyp containers need a look at the type inside: WEBP, heic and avif are images,
// while WAVE and isom end up as documents, as does unknown content. The later PDF header starts at
// byte 600, inside the first 1024.
INSTANTIATE_TEST_SUITE_P(
    kinds, entry_kind_test,
    ::testing::Values(
        kind_case{"jpeg", picture("JPEG"), "JPEG image"},
        kind_case{"png", picture("PNG"), "PNG image"},
        kind_case{"pnm", padded("P5 4 3 255\n"), "PNM image"},
        kind_case{"jpeg_2000", padded(QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12)),
                  "JPEG 2000 image"},
        kind_case{"tiff", padded(QByteArray("II*\0", 4)), "TIFF image"},
        kind_case{"bmp", picture("BMP"), "BMP image"},
        kind_case{"gif", padded("GIF89a"), "picture"},
        kind_case{"webp", padded(QByteArray("RIFF\x20\0\0\0WEBPVP8 ", 16)), "WebP image"},
        kind_case{"riff_of_sound", padded(QByteArray("RIFF\x20\0\0\0WAVEfmt ", 16)), "document"},
        kind_case{"heic",
                  padded(QByteArray("\0\0\0\x18"
                                    "ftypheic\0\0\0\0mif1heic",
                                    24)),
                  "HEIF image"},
        kind_case{"avif",
                  padded(QByteArray("\0\0\0\x18"
                                    "ftypavif\0\0\0\0mif1avif",
                                    24)),
                  "HEIF image"},
        kind_case{"mp4_video",
                  padded(QByteArray("\0\0\0\x18"
                                    "ftypisom\0\0\0\0isommp41",
                                    24)),
                  "document"},
        kind_case{"jpeg_xl_codestream", padded(QByteArray("\xff\x0a\xfa\x1f", 4)), "JPEG XL image"},
        kind_case{"jpeg_xl_container", padded(QByteArray("\0\0\0\x0cJXL \r\n\x87\n", 12)),
                  "JPEG XL image"},
        kind_case{"pdf", padded("%PDF-1.7\n"), "PDF document"},
        // Readers find the header within the first kilobyte.
        kind_case{"pdf_after_other_bytes", QByteArray(600, ' ') + padded("%PDF-1.4\n"),
                  "PDF document"},
        // What MuPDF recognises as a picture is one, whatever follows.
        kind_case{"picture_before_a_pdf_header", padded("GIF89a") + padded("%PDF-1.7\n"),
                  "picture"},
        kind_case{"unknown_content", padded("PK\x03\x04"), "document"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
