#include "assembly/order/entry_junk.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace quirefold {

namespace {

using bytes = std::span<const unsigned char>;

bool has_at(bytes head, std::size_t at, std::string_view pattern) {
  return at <= head.size() && head.size() - at >= pattern.size() &&
         std::memcmp(head.data() + at, pattern.data(), pattern.size()) == 0;
}

// A fixed signature: `first` at the start and, where given, `second` at
// `second_at` (a RIFF or IFF file names its form after its size).
struct signature {
  std::string_view first;
  std::size_t second_at;
  std::string_view second;
  junk_kind kind;
};

using namespace std::string_view_literals;

constexpr std::array signatures{
    signature{"\x1A\x45\xDF\xA3"sv, 0, {}, junk_kind::video},  // Matroska, WebM
    signature{"RIFF"sv, 8, "AVI "sv, junk_kind::video},
    signature{"\0\0\x01\xBA"sv, 0, {}, junk_kind::video},  // MPEG program stream
    signature{"\0\0\x01\xB3"sv, 0, {}, junk_kind::video},  // MPEG video
    signature{"FLV\x01"sv, 0, {}, junk_kind::video},
    // ASF: Windows Media video and audio.
    signature{"\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, 0, {}, junk_kind::video},
    signature{"RIFF"sv, 8, "WAVE"sv, junk_kind::audio},
    signature{"FORM"sv, 8, "AIFF"sv, junk_kind::audio},
    signature{"FORM"sv, 8, "AIFC"sv, junk_kind::audio},
    signature{"ID3"sv, 0, {}, junk_kind::audio},  // MP3 with its tags first
    signature{"fLaC"sv, 0, {}, junk_kind::audio}, signature{"OggS"sv, 0, {}, junk_kind::audio},
    signature{"caff"sv, 0, {}, junk_kind::audio},  // Core Audio (voice memos)
    signature{"#!AMR"sv, 0, {}, junk_kind::audio},
    signature{"MThd"sv, 0, {}, junk_kind::audio},  // MIDI
    signature{"wvpk"sv, 0, {}, junk_kind::audio},  // WavPack
};

std::string_view brand_at(bytes head, std::size_t at) {
  return {reinterpret_cast<const char*>(head.data() + at), 4};
}

// Brands of pictures in an ISO media file (HEIF, AVIF, their sequences,
// camera raw files): such a file is never junk.
bool is_picture_brand(std::string_view brand) {
  constexpr std::array brands{"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv, "hevx"sv, "hevm"sv,
                              "hevs"sv, "mif1"sv, "mif2"sv, "msf1"sv, "miaf"sv, "MiHE"sv, "avif"sv,
                              "avis"sv, "avio"sv, "jpeg"sv, "jpgs"sv, "j2ki"sv, "j2is"sv, "crx "sv};
  return std::find(brands.begin(), brands.end(), brand) != brands.end();
}

bool is_audio_brand(std::string_view brand) {
  constexpr std::array brands{"M4A "sv, "M4B "sv, "M4P "sv, "F4A "sv, "F4B "sv};
  return std::find(brands.begin(), brands.end(), brand) != brands.end();
}

bool is_video_brand(std::string_view brand) {
  constexpr std::array brands{"qt  "sv, "isom"sv, "iso2"sv, "iso3"sv, "iso4"sv, "iso5"sv, "iso6"sv,
                              "mp41"sv, "mp42"sv, "mp71"sv, "M4V "sv, "M4VH"sv, "M4VP"sv, "avc1"sv,
                              "dash"sv, "f4v "sv, "MSNV"sv, "XAVC"sv, "mmp4"sv, "NDAS"sv};
  return std::find(brands.begin(), brands.end(), brand) != brands.end() ||
         brand.starts_with("3gp") || brand.starts_with("3g2");
}

// An ISO media file by its 'ftyp' box: its major brand, then the
// compatible ones. QuickTime files may start with their other boxes.
std::optional<junk_kind> iso_media(bytes head) {
  if (has_at(head, 4, "moov") || has_at(head, 4, "mdat") || has_at(head, 4, "wide")) {
    return junk_kind::video;
  }
  if (!has_at(head, 4, "ftyp") || head.size() < 12) {
    return std::nullopt;
  }
  const std::size_t box = std::uint32_t{head[0]} << 24 | std::uint32_t{head[1]} << 16 |
                          std::uint32_t{head[2]} << 8 | head[3];
  const std::size_t end = std::min(std::max<std::size_t>(box, 12), head.size());
  // The major brand at 8, then the minor version, then the compatible
  // brands from 16.
  std::vector<std::string_view> brands{brand_at(head, 8)};
  for (std::size_t at = 16; at + 4 <= end; at += 4) {
    brands.push_back(brand_at(head, at));
  }
  if (std::any_of(brands.begin(), brands.end(), is_picture_brand)) {
    return std::nullopt;
  }
  if (is_audio_brand(brands.front())) {
    return junk_kind::audio;
  }
  if (std::any_of(brands.begin(), brands.end(), is_video_brand)) {
    return junk_kind::video;
  }
  return std::nullopt;
}

// MPEG transport stream: a sync byte every 188 bytes, or every 192 in the
// form cameras write (a time code before each packet).
bool is_transport_stream(bytes head) {
  for (const std::size_t packet : {std::size_t{188}, std::size_t{192}}) {
    const std::size_t first = packet - 188;
    if (head.size() > first + 2 * packet && head[first] == 0x47 && head[first + packet] == 0x47 &&
        head[first + 2 * packet] == 0x47) {
      return true;
    }
  }
  return false;
}

// The header of an MPEG audio frame (MP3 without tags) or of an AAC ADTS
// frame.
bool is_audio_frame(bytes head) {
  if (head.size() < 4 || head[0] != 0xFF || (head[1] & 0xE0) != 0xE0) {
    return false;
  }
  if ((head[1] & 0xF6) == 0xF0) {
    return true;  // ADTS
  }
  const int version = (head[1] >> 3) & 3;
  const int layer = (head[1] >> 1) & 3;
  const int bitrate = head[2] >> 4;
  const int rate = (head[2] >> 2) & 3;
  return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

// A sidecar in XML: XMP (a packet or its root element), or an iPhone's
// AAE property list of the edits made to a photo.
bool is_sidecar(bytes head) {
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  const auto skip_space = [&] {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  };
  skip_space();
  if (text.starts_with("<?xpacket")) {
    return true;
  }
  if (text.starts_with("<?xml")) {
    const std::size_t end = text.find("?>");
    if (end == std::string_view::npos) {
      return false;
    }
    text.remove_prefix(end + 2);
    skip_space();
  }
  if (text.starts_with("<?xpacket") || text.starts_with("<x:xmpmeta") ||
      text.starts_with("<x:xapmeta")) {
    return true;
  }
  return (text.starts_with("<!DOCTYPE plist") || text.starts_with("<plist")) &&
         (text.find("adjustmentFormatIdentifier") != std::string_view::npos ||
          text.find("adjustmentData") != std::string_view::npos);
}

}  // namespace

std::optional<hidden_kind> hidden_entry(const QString& name) {
  if (name == QLatin1String(".DS_Store") || name.startsWith(QLatin1String("._")) ||
      name.compare(QLatin1String("__MACOSX"), Qt::CaseInsensitive) == 0 ||
      name == QLatin1String("Icon\r")) {
    return hidden_kind::macos;
  }
  for (const char* windows : {"Thumbs.db", "ehthumbs.db", "desktop.ini"}) {
    if (name.compare(QLatin1String(windows), Qt::CaseInsensitive) == 0) {
      return hidden_kind::windows;
    }
  }
  if (name.startsWith(QLatin1Char('.'))) {
    return hidden_kind::other;
  }
  return std::nullopt;
}

std::optional<junk_kind> junk_content(bytes head) {
  head = head.first(std::min(head.size(), junk_head_size));
  for (const signature& s : signatures) {
    if (has_at(head, 0, s.first) && (s.second.empty() || has_at(head, s.second_at, s.second))) {
      return s.kind;
    }
  }
  if (const std::optional<junk_kind> media = iso_media(head)) {
    return media;
  }
  if (is_transport_stream(head)) {
    return junk_kind::video;
  }
  if (is_audio_frame(head)) {
    return junk_kind::audio;
  }
  if (is_sidecar(head)) {
    return junk_kind::sidecar;
  }
  return std::nullopt;
}

QString skipped_text(const QString& entry, junk_kind kind) {
  switch (kind) {
    case junk_kind::video:
      return QCoreApplication::translate("order",
                                         "Skipped %1: a video, not a picture or a document")
          .arg(entry);
    case junk_kind::audio:
      return QCoreApplication::translate("order", "Skipped %1: audio, not a picture or a document")
          .arg(entry);
    case junk_kind::sidecar:
      break;
  }
  return QCoreApplication::translate(
             "order",
             "Skipped %1: a sidecar file of edits or metadata, not a picture or a document")
      .arg(entry);
}

}  // namespace quirefold
