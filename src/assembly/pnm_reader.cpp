/*
 * Decodes a byte span holding one or more binary PNM images in a row into separate images, their
 * samples scaled to the full 8-bit or 16-bit range and alpha split from colour. One header_reader
 * serves as the cursor for the whole span: read_header moves it past a header, read_raster decodes
 * the pixels from there, and read_binary_pnm then skips it past them to look for the next image.
 * Malformed input throws damaged_pnm, while a first image of another kind gives an empty optional.
 */
#include "assembly/pnm_reader.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace quirefold {

namespace {

[[noreturn]] void damaged(const std::string& reason) {
  throw damaged_pnm("damaged PNM image: " + reason);
}

class header_reader {
 public:
  explicit header_reader(std::span<const unsigned char> file) : file_(file) {}

  std::size_t at() const { return at_; }
  bool at_end() const { return at_ >= file_.size(); }
  void skip(std::size_t bytes) { at_ += bytes; }

  // White space and comments, as the header allows between its fields.
  void skip_space() {
    while (at_ < file_.size()) {
      if (file_[at_] == '#') {
        while (at_ < file_.size() && file_[at_] != '\n' && file_[at_] != '\r') {
          ++at_;
        }
      } else if (std::isspace(file_[at_]) != 0) {
        ++at_;
      } else {
        return;
      }
    }
  }

  // Leaves the byte that ended the word unread, so end_of_header can still check it. At the end of
  // the data the result is empty, which number() rejects.
  std::string word() {
    skip_space();
    std::string text;
    while (at_ < file_.size() && std::isspace(file_[at_]) == 0 && file_[at_] != '#') {
      text += static_cast<char>(file_[at_++]);
    }
    return text;
  }

  long number(const char* what, long limit) {
    const std::string text = word();
    // Nine digits at most, leading zeros included, keep std::stol from overflowing even where long
    // has 32 bits.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
      damaged(std::string("its ") + what + " is not a number");
    }
    const long value = std::stol(text);
    if (value < 1 || value > limit) {
      damaged(std::string("its ") + what + " is out of range");
    }
    return value;
  }

  // The one white-space byte that ends a PGM or PPM header.
  void end_of_header() {
    if (at_ >= file_.size() || std::isspace(file_[at_]) == 0) {
      damaged("its header does not end before its pixel data");
    }
    // Exactly one byte: the first sample may itself equal a white-space code such as 10 or 32, so
    // skip_space here would eat pixels.
    ++at_;
  }

  // The rest of a PAM header line, up to its line break.
  std::string line() {
    std::string text;
    while (at_ < file_.size() && file_[at_] != '\n') {
      text += static_cast<char>(file_[at_++]);
    }
    if (at_ < file_.size()) {
      ++at_;
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
      text.pop_back();
    }
    return text;
  }

 private:
  std::span<const unsigned char> file_;
  std::size_t at_ = 0;
};

// Two sides of 2^20, a depth of 4 and 2 bytes per sample multiply to 2^43, so the size computed in
// read_raster fits 64 bits.
constexpr long max_side = 1 << 20;

// depth counts every sample of a pixel, colours leaves out the alpha one. For kinds other than 5,
// 6 and 7 only kind is filled in.
struct layout {
  char kind = 0;
  long width = 0;
  long height = 0;
  long depth = 0;
  long maxval = 0;
  int colours = 0;
  bool alpha = false;
};

layout read_pam_header(header_reader& reader) {
  layout shape;
  shape.kind = '7';
  std::string tuple;
  for (;;) {
    reader.skip_space();
    if (reader.at_end()) {
      damaged("its header has no ENDHDR line");
    }
    const std::string key = reader.word();
    if (key == "ENDHDR") {
      // Moves past the line break, so the cursor stands on the first pixel byte.
      reader.line();
      break;
    }
    if (key == "WIDTH") {
      shape.width = reader.number("width", max_side);
    } else if (key == "HEIGHT") {
      shape.height = reader.number("height", max_side);
    } else if (key == "DEPTH") {
      shape.depth = reader.number("depth", 4);
    } else if (key == "MAXVAL") {
      shape.maxval = reader.number("maximum sample value", 65535);
    } else if (key == "TUPLTYPE") {
      tuple = reader.line();
      while (!tuple.empty() && std::isspace(static_cast<unsigned char>(tuple.front())) != 0) {
        tuple.erase(tuple.begin());
      }
      // line() has already taken this line's break; the call at the end of the loop would swallow
      // the next header line.
      continue;
    } else {
      damaged("its header has an unknown line \"" + key + "\"");
    }
    reader.line();
  }
  // number() never returns less than 1, so a zero here means the field was absent.
  if (shape.width == 0 || shape.height == 0 || shape.depth == 0 || shape.maxval == 0) {
    damaged("its header lacks WIDTH, HEIGHT, DEPTH or MAXVAL");
  }
  // RGB_ALPHA with depth 4 gives 3 colours plus alpha. Without a tuple type, depth 2 means one
  // colour plus alpha, but depth 4 means four colours.
  const bool alpha_type = tuple.size() > 6 && tuple.ends_with("_ALPHA");
  shape.alpha = alpha_type || (tuple.empty() && (shape.depth == 2));
  shape.colours = static_cast<int>(shape.depth) - (shape.alpha ? 1 : 0);
  if (shape.colours != 1 && shape.colours != 3 && shape.colours != 4) {
    damaged("its tuple type \"" + tuple + "\" does not fit its depth");
  }
  return shape;
}

// Reads one image's header at the reader's position.
layout read_header(header_reader& reader, std::span<const unsigned char> file) {
  if (file.size() - reader.at() < 2 || file[reader.at()] != 'P') {
    damaged("an image does not start with a PNM signature");
  }
  const char kind = static_cast<char>(file[reader.at() + 1]);
  reader.skip(2);
  if (kind == '7') {
    return read_pam_header(reader);
  }
  layout shape;
  shape.kind = kind;
  if (kind != '5' && kind != '6') {
    return shape;  // ASCII, bitmap or float maps
  }
  shape.width = reader.number("width", max_side);
  shape.height = reader.number("height", max_side);
  shape.maxval = reader.number("maximum sample value", 65535);
  reader.end_of_header();
  shape.depth = kind == '5' ? 1 : 3;
  shape.colours = static_cast<int>(shape.depth);
  return shape;
}

// Two-byte samples have the high byte first: 1, 2 reads as 258.
std::uint32_t sample_at(const unsigned char* data, int bytes) {
  return bytes == 1 ? data[0] : (std::uint32_t{data[0]} << 8) | data[1];
}

void put_sample(std::vector<unsigned char>& out, std::uint32_t value, int bits) {
  if (bits == 16) {
    out.push_back(static_cast<unsigned char>(value >> 8));
  }
  out.push_back(static_cast<unsigned char>(value & 0xFF));
}

pnm_image read_raster(const layout& shape, std::span<const unsigned char> file, std::size_t& at) {
  const int bytes = shape.maxval > 255 ? 2 : 1;
  const auto samples = static_cast<std::uint64_t>(shape.width) *
                       static_cast<std::uint64_t>(shape.height) *
                       static_cast<std::uint64_t>(shape.depth);
  // Checked before reserve, so a header claiming huge sides cannot cause a huge allocation.
  if (samples * static_cast<std::uint64_t>(bytes) > file.size() - at) {
    damaged("its pixel data is cut off");
  }
  pnm_image image;
  image.width = static_cast<int>(shape.width);
  image.height = static_cast<int>(shape.height);
  image.bits = bytes * 8;
  image.colours = shape.colours;
  const std::uint32_t full = bytes == 2 ? 65535 : 255;
  const auto maxval = static_cast<std::uint32_t>(shape.maxval);
  image.colour.reserve(static_cast<std::size_t>(samples) * static_cast<std::size_t>(bytes));
  const unsigned char* data = file.data() + at;
  for (std::uint64_t n = 0; n < samples; ++n) {
    const std::uint32_t value = sample_at(data, bytes);
    data += bytes;
    // This bound also keeps the scaling in 32 bits: 65535 * 65535 + 32767 is still below 2^32.
    // With a maximum of 15, the value 7 becomes (7 * 255 + 7) / 15 = 119.
    if (value > maxval) {
      damaged("a sample is larger than its maximum value");
    }
    // Scaled to the whole range, rounded: a PDF has no maximum value.
    const std::uint32_t scaled = (value * full + maxval / 2) / maxval;
    // Alpha is the last sample of each pixel: with depth 4, n = 3, 7, 11 and so on.
    const bool is_alpha = shape.alpha && n % static_cast<std::uint64_t>(shape.depth) ==
                                             static_cast<std::uint64_t>(shape.depth) - 1;
    put_sample(is_alpha ? image.alpha : image.colour, scaled, image.bits);
  }
  at += static_cast<std::size_t>(samples) * static_cast<std::size_t>(bytes);
  return image;
}

}  // namespace

std::optional<std::vector<pnm_image>> read_binary_pnm(std::span<const unsigned char> file) {
  std::vector<pnm_image> images;
  header_reader reader(file);
  while (true) {
    const layout shape = read_header(reader, file);
    if (shape.kind != '5' && shape.kind != '6' && shape.kind != '7') {
      // Once an image has been decoded, returning an empty optional would silently drop it, so a
      // later foreign kind is an error.
      if (!images.empty()) {
        damaged("it mixes binary and other kinds of maps");
      }
      return std::nullopt;
    }
    std::size_t at = reader.at();
    images.push_back(read_raster(shape, file, at));
    reader.skip(at - reader.at());
    // Another image may follow, after optional white space.
    reader.skip_space();
    if (reader.at_end()) {
      return images;
    }
  }
}

}  // namespace quirefold
