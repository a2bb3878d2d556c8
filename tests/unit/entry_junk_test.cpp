// What ordering by name or time leaves out of a folder: what file managers
// hide, by its name, and videos, audio and sidecars, by their first bytes;
// never a picture or a document, nor what is merely damaged or unknown.

#include "assembly/order/entry_junk.h"

#include "assembly/base/language.h"
#include "support.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

namespace quirefold::testing {
namespace {

// Views the array's own storage without copying it, so the array must outlive the span. The one
// call passes the test parameter's `head`, which lives as long as its test does.
std::span<const unsigned char> of(const QByteArray& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.constData()),
          static_cast<size_t>(bytes.size())};
}

// Takes the length from the caller because many heads hold zero bytes. A QByteArray built from the
// pointer alone would end at the first zero, leaving "\0\0\0\x08wide" empty.
QByteArray bytes(const char* text, size_t size) { return QByteArray(text, qsizetype(size)); }
// Reads the length off the literal's type. The array counts the closing zero that the compiler
// adds, hence `size - 1`: "\0\0\0\0" is an array of five and gives four bytes. The call inside has
// two arguments, so it reaches the overload above and does not recurse.
template <size_t size>
QByteArray bytes(const char (&text)[size]) {
  return bytes(text, size - 1);
}

// An ISO media file's first box: its major brand and compatible ones.
QByteArray ftyp(const QByteArray& major, const QByteArray& compatible) {
  // The four zeros are the minor version, which stands between the major brand and the compatible
  // ones.
  const QByteArray body = major + bytes("\0\0\0\0") + compatible;
  QByteArray out(4, '\0');
  // The box size is a big-endian 32-bit number that counts its own four bytes and the four of
  // "ftyp", hence the 8. Only the lowest byte is set, so the whole box must stay below 256 bytes.
  // With "qt  " as major and sole compatible brand the body is 12 bytes and the size 20.
  out[3] = static_cast<char>(8 + body.size());
  // An empty "free" box of 8 bytes follows, so the head goes on after the brands end. Its literal
  // is split because a hex escape takes every hex digit after it: "\x08free" in one piece would
  // start with the byte 0x8F and lose its "f".
  return out + "ftyp" + body +
         bytes(
             "\0\0\0\x08"
             "free");
}

// A transport stream's packets of `size` bytes, each led by its sync byte
// after `lead` bytes of time code.
QByteArray transport_stream(int size, int lead) {
  // Four packets put the sync byte at a steady distance: at 0, 188, 376 and 564 for `size` 188 and
  // `lead` 0, or at 4, 196, 388 and 580 for 192 and 4. The filler 0x11 is never 0x47, so no sync
  // byte turns up elsewhere. `lead` must be less than `size`.
  QByteArray out;
  for (int packet = 0; packet < 4; ++packet) {
    QByteArray one(size, '\x11');
    one[lead] = '\x47';
    out += one;
  }
  return out;
}

// The folder comes from a macro set at build time, which must be a string literal for
// QStringLiteral to accept it. googletest builds the cases when it registers the tests, so these
// files are read before any test runs.
QByteArray fixture(const char* name) {
  return read_bytes(QDir(QStringLiteral(QUIREFOLD_TAKEN_FIXTURES)).filePath(QLatin1String(name)));
}

// Shared by the sidecar cases and by the SVG and plain property list that must not count as
// sidecars, so the declaration by itself can decide nothing.
const QByteArray xml_head = bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

// An empty `kind` means that the entry is not junk. `name` becomes part of the test's name, so it
// must be unique in the table and hold only letters, digits and underscores.
struct content_case {
  const char* name;
  QByteArray head;
  std::optional<junk_kind> kind;
};

class junk_content_test : public ::testing::TestWithParam<content_case> {};

TEST_P(junk_content_test, tells_videos_audio_and_sidecars_from_anything_else) {
  // Compares whole optionals, so a video told as audio fails just as a picture told as junk does.
  EXPECT_EQ(junk_content(of(GetParam().head)), GetParam().kind);
}

// Several cases differ only past a shared start. AVI and WAVE both open with "RIFF" and part at
// the ninth byte. "M4V " is a video although "M4A " is among its compatible brands, but "isom"
// beside "mif1heic" is left alone, as a picture brand outweighs a video one. The XMP marks inside
// an SVG do not make it a sidecar, nor does a property list without adjustment keys. Three bytes
// and no bytes at all must give no kind.
INSTANTIATE_TEST_SUITE_P(
    signatures, junk_content_test,
    ::testing::Values(
        // Videos.
        content_case{"quicktime", ftyp("qt  ", "qt  "), junk_kind::video},
        content_case{"quicktime_without_ftyp", bytes("\0\0\0\x08wide\0\0\0\0mdat"),
                     junk_kind::video},
        content_case{"mp4_isom", ftyp("isom", "isomiso2avc1mp41"), junk_kind::video},
        content_case{"mp4_mp42", ftyp("mp42", "mp42isom"), junk_kind::video},
        content_case{"itunes_video", ftyp("M4V ", "M4V M4A mp42isom"), junk_kind::video},
        content_case{"phone_3gp", ftyp("3gp5", "3gp5isom"), junk_kind::video},
        content_case{"avi",
                     bytes("RIFF\x24\0\0\0"
                           "AVI LIST"),
                     junk_kind::video},
        content_case{"matroska_webm", bytes("\x1A\x45\xDF\xA3\x9F\x42\x86\x81"), junk_kind::video},
        content_case{"mpeg_program_stream", bytes("\0\0\x01\xBA\x44"), junk_kind::video},
        content_case{"transport_stream", transport_stream(188, 0), junk_kind::video},
        content_case{"camera_transport_stream", transport_stream(192, 4), junk_kind::video},
        content_case{"flash_video", bytes("FLV\x01\x05"), junk_kind::video},
        // Audio.
        content_case{"itunes_audio", ftyp("M4A ", "M4A mp42isom"), junk_kind::audio},
        content_case{"mp3_with_tags", bytes("ID3\x04\0\0\0\0\0\x21"), junk_kind::audio},
        content_case{"mp3_frame", bytes("\xFF\xFB\x90\x64\0\0"), junk_kind::audio},
        content_case{"aac_adts", bytes("\xFF\xF1\x50\x80\x02\x1F"), junk_kind::audio},
        content_case{"wave", bytes("RIFF\x24\0\0\0WAVEfmt "), junk_kind::audio},
        content_case{"flac", bytes("fLaC\0\0\0\x22"), junk_kind::audio},
        content_case{"ogg", bytes("OggS\0\x02\0\0"), junk_kind::audio},
        content_case{"aiff",
                     bytes("FORM\0\0\0\x20"
                           "AIFF"),
                     junk_kind::audio},
        // Sidecars.
        content_case{"iphone_aae",
                     xml_head +
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                         "<plist version=\"1.0\">\n<dict>\n\t<key>adjustmentBaseVersion</key>\n"
                         "\t<integer>0</integer>\n\t<key>adjustmentData</key>\n",
                     junk_kind::sidecar},
        content_case{"xmp_packet", bytes("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0M\"?>"),
                     junk_kind::sidecar},
        content_case{"xmp_with_declaration_and_mark",
                     bytes("\xEF\xBB\xBF") + xml_head + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">",
                     junk_kind::sidecar},
        // Pictures and documents, whole or not.
        content_case{"heic", ftyp("heic", "mif1heic"), std::nullopt},
        content_case{"heif_major_mif1", ftyp("mif1", "heicmiaf"), std::nullopt},
        content_case{"heif_sequence", ftyp("msf1", "msf1hevc"), std::nullopt},
        content_case{"avif", ftyp("avif", "avifmif1miaf"), std::nullopt},
        content_case{"avif_sequence", ftyp("avis", "avismsf1iso8"), std::nullopt},
        content_case{"video_brand_beside_a_picture_brand", ftyp("isom", "mif1heic"), std::nullopt},
        content_case{"heic_fixture", fixture("taken.heic"), std::nullopt},
        content_case{"webp_fixture", fixture("taken.webp"), std::nullopt},
        content_case{"jxl_fixture", fixture("taken.jxl"), std::nullopt},
        content_case{"pdf_fixture", fixture("taken.pdf"), std::nullopt},
        content_case{"jpeg", encoded(test_pattern(4, 4), "JPEG"), std::nullopt},
        content_case{"png", encoded(test_pattern(4, 4), "PNG"), std::nullopt},
        content_case{"bmp", encoded(test_pattern(4, 4), "BMP"), std::nullopt},
        content_case{"svg_with_xmp_inside",
                     xml_head + "<svg xmlns=\"http://www.w3.org/2000/svg\"><metadata>"
                                "<?xpacket begin=\"\"?><x:xmpmeta>",
                     std::nullopt},
        content_case{"other_property_list", xml_head + "<plist version=\"1.0\"><dict>",
                     std::nullopt},
        content_case{"unknown_iso_media", ftyp("abcd", "efgh"), std::nullopt},
        content_case{"text", bytes("chapter one\n"), std::nullopt},
        content_case{"cut_short", bytes("RIF"), std::nullopt},
        content_case{"nothing", QByteArray(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Here `name` is the entry's own name and not a test label. The suite passes no name generator, so
// googletest numbers the tests; dots and spaces would not be allowed in their names.
struct hidden_case {
  const char* name;
  std::optional<hidden_kind> kind;
};

class hidden_entry_test : public ::testing::TestWithParam<hidden_case> {};

TEST_P(hidden_entry_test, tells_what_file_managers_hide_by_its_name) {
  // Decoded as UTF-8 because one of the names is partly Chinese.
  EXPECT_EQ(hidden_entry(QString::fromUtf8(GetParam().name)), GetParam().kind);
}

// The Windows names match in any case but only as a whole: "THUMBS.DB" is hidden, "Thumbs.db.jpg"
// and "my desktop.ini" are not. A leading dot is enough for `other`, even before a number as in
// ".5.png", while ".DS_Store" and the "._" prefix are told apart as macOS's.
INSTANTIATE_TEST_SUITE_P(names, hidden_entry_test,
                         ::testing::Values(hidden_case{".DS_Store", hidden_kind::macos},
                                           hidden_case{"._IMG_0001.JPG", hidden_kind::macos},
                                           hidden_case{"__MACOSX", hidden_kind::macos},
                                           hidden_case{"Thumbs.db", hidden_kind::windows},
                                           hidden_case{"THUMBS.DB", hidden_kind::windows},
                                           hidden_case{"ehthumbs.db", hidden_kind::windows},
                                           hidden_case{"Desktop.ini", hidden_kind::windows},
                                           hidden_case{".hidden", hidden_kind::other},
                                           hidden_case{".5.png", hidden_kind::other},
                                           hidden_case{"IMG_0001.JPG", std::nullopt},
                                           hidden_case{"Thumbs.db.jpg", std::nullopt},
                                           hidden_case{"my desktop.ini", std::nullopt},
                                           hidden_case{"第1话", std::nullopt}));

// `skipped_text` takes no language, so the wording depends on state set outside the call. Both
// sets of texts are collected first and compared once English is back. One .MOV name serves all
// three kinds, which shows that the wording follows the kind and not the name's ending.
TEST(skipped_text, names_the_entry_and_what_it_is_in_english_and_chinese) {
  const QString entry = QStringLiteral("IMG_0005.MOV");
  const QString english[] = {skipped_text(entry, junk_kind::video),
                             skipped_text(entry, junk_kind::audio),
                             skipped_text(entry, junk_kind::sidecar)};
  ASSERT_TRUE(use_chinese());
  const QString chinese[] = {skipped_text(entry, junk_kind::video),
                             skipped_text(entry, junk_kind::audio),
                             skipped_text(entry, junk_kind::sidecar)};
  // The language would otherwise stay Chinese for later tests in the same process, some of which
  // compare English messages.
  use_english();
  EXPECT_EQ(english[0],
            QStringLiteral("Skipped IMG_0005.MOV: a video, not a picture or a document"));
  EXPECT_EQ(english[1], QStringLiteral("Skipped IMG_0005.MOV: audio, not a picture or a document"));
  EXPECT_EQ(english[2], QStringLiteral("Skipped IMG_0005.MOV: a sidecar file of edits or "
                                       "metadata, not a picture or a document"));
  EXPECT_EQ(chinese[0], QStringLiteral("已跳过 IMG_0005.MOV：视频，不是图片或文档"));
  EXPECT_EQ(chinese[1], QStringLiteral("已跳过 IMG_0005.MOV：音频，不是图片或文档"));
  EXPECT_EQ(chinese[2], QStringLiteral("已跳过 IMG_0005.MOV：编辑信息文件，不是图片或文档"));
}

}  // namespace
}  // namespace quirefold::testing
