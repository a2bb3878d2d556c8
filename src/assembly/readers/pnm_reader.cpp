/*
 * Parses PNM images one after another from bytes in memory and turns their samples into colour and
 * alpha bytes stretched to the full 8- or 16-bit range. The header reader walks the text fields
 * and stops on the first raster byte; the raster code starts there, pulls one sample at a time and
 * hands back the position after the last. The next header is read from that position, so each step
 * must leave it exactly at the end of what it consumed. A lone float map is only measured, not
 * decoded, and yields no images.
 */
#include "assembly/readers/pnm_reader.h"

#include "assembly/base/failure.h"

#include <QCoreApplication>
#include <QString>

#include <cctype>
#include <cstdint>
#include <string>

namespace quirefold {

namespace {

// The header's numbers as the reasons name them, translated where used.
constexpr const char* width_name = QT_TRANSLATE_NOOP("pnm", "width");
constexpr const char* height_name = QT_TRANSLATE_NOOP("pnm", "height");
constexpr const char* depth_name = QT_TRANSLATE_NOOP("pnm", "depth");
constexpr const char* maxval_name = QT_TRANSLATE_NOOP("pnm", "maximum sample value");

[[noreturn]] void damaged(const QString& reason) {
  fail(QCoreApplication::translate("pnm", "damaged PNM image: %1").arg(reason));
}

// A cursor over the whole file that moves only forward. The same object serves all images of the
// file, so its position counts from the start of the file, not of the current image.
class header_reader {
 public:
  explicit header_reader(std::span<const unsigned char> file) : file_(file) {}

  std::size_t at() const { return at_; }
  bool at_end() const { return at_ >= file_.size(); }
  // Does no bounds check: callers first make sure that the bytes are there, because at_ past the
  // end would make the subtractions from the file size wrap around.
  void skip(std::size_t bytes) { at_ += bytes; }

  // White space and comments, as the header allows between its fields.
  void skip_space() {
    while (at_ < file_.size()) {
      if (file_[at_] == '#') {
        // Stops on the line break rather than after it; the outer loop then takes the break as
        // white space.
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

  // Returns an empty string only at the end of the file. The byte that ends the word stays unread,
  // so end_of_header or line can still see it; "640#wide" gives "640".
  std::string word() {
    skip_space();
    std::string text;
    while (at_ < file_.size() && std::isspace(file_[at_]) == 0 && file_[at_] != '#') {
      text += static_cast<char>(file_[at_++]);
    }
    return text;
  }

  // `what` is one of the names above.
  long number(const char* what, long limit) {
    const std::string text = word();
    // Nine digits at most keep std::stol within even a 32-bit long: 999999999 is below 2147483647.
    // Signs are refused here too, since only digits pass.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
      damaged(QCoreApplication::translate("pnm", "its %1 is not a number")
                  .arg(QCoreApplication::translate("pnm", what)));
    }
    const long value = std::stol(text);
    // Zero is refused for each number, which lets the PAM reader use 0 for a field it has not met.
    if (value < 1 || value > limit) {
      damaged(QCoreApplication::translate("pnm", "its %1 is out of range")
                  .arg(QCoreApplication::translate("pnm", what)));
    }
    return value;
  }

  // The one white-space byte that ends a PGM or PPM header.
  void end_of_header() {
    // Takes exactly one byte and does not skip further: a first sample of 32 or 10 looks like
    // white space but is already pixel data.
    if (at_ >= file_.size() || std::isspace(file_[at_]) == 0) {
      damaged(QCoreApplication::translate("pnm", "its header does not end before its pixel data"));
    }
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
    // Also drops the carriage return of a CRLF line end, which would otherwise spoil the
    // comparison of the tuple type's ending.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
      text.pop_back();
    }
    return text;
  }

 private:
  std::span<const unsigned char> file_;
  std::size_t at_ = 0;
};

// At 1048576 a side, four 16-bit samples a pixel come to 2^43 bytes, so the size products below
// cannot overflow 64 bits, and each side fits an int.
constexpr long max_side = 1 << 20;

// What the raster code needs from a header, whichever kind it came from. `kind` is the character
// after the P; `depth` counts all samples of a pixel, `colours` leaves out alpha.
struct layout {
  char kind = 0;
  bool float_map = false;
  long width = 0;
  long height = 0;
  long depth = 0;
  long maxval = 0;
  int colours = 0;
  bool alpha = false;
};

// Fields may come in any order, one to a line, until ENDHDR; a number given twice keeps its last
// value. The reader must stand just after "P7".
layout read_pam_header(header_reader& reader) {
  layout shape;
  shape.kind = '7';
  std::string tuple;
  for (;;) {
    // Has to come before the end test, so that trailing blanks or comments do not hide the end. It
    // also ensures that the key read next is not empty.
    reader.skip_space();
    if (reader.at_end()) {
      damaged(QCoreApplication::translate("pnm", "its header has no ENDHDR line"));
    }
    const std::string key = reader.word();
    if (key == "ENDHDR") {
      // Consumes the line break after ENDHDR, which leaves the reader on the first raster byte.
      reader.line();
      break;
    }
    if (key == "WIDTH") {
      shape.width = reader.number(width_name, max_side);
    } else if (key == "HEIGHT") {
      shape.height = reader.number(height_name, max_side);
    } else if (key == "DEPTH") {
      shape.depth = reader.number(depth_name, 4);
    } else if (key == "MAXVAL") {
      shape.maxval = reader.number(maxval_name, 65535);
    } else if (key == "TUPLTYPE") {
      tuple = reader.line();
      while (!tuple.empty() && std::isspace(static_cast<unsigned char>(tuple.front())) != 0) {
        tuple.erase(tuple.begin());
      }
      // The tuple type has already taken its whole line; the call to line at the end of the loop
      // would swallow the next header field.
      continue;
    } else {
      damaged(QCoreApplication::translate("pnm", "its header has an unknown line \"%1\"")
                  .arg(QString::fromStdString(key)));
    }
    reader.line();
  }
  if (shape.width == 0 || shape.height == 0 || shape.depth == 0 || shape.maxval == 0) {
    damaged(QCoreApplication::translate("pnm", "its header lacks WIDTH, HEIGHT, DEPTH or MAXVAL"));
  }
  const bool alpha_type = tuple.size() > 6 && tuple.ends_with("_ALPHA");
  // Without a tuple type, depth 2 is read as grey with alpha and depth 4 as four colours. With
  // "RGB_ALPHA", depth 4 gives 3 colours plus alpha, while "GRAYSCALE" at depth 2 leaves 2 colours
  // and is refused below.
  shape.alpha = alpha_type || (tuple.empty() && (shape.depth == 2));
  shape.colours = static_cast<int>(shape.depth) - (shape.alpha ? 1 : 0);
  if (shape.colours != 1 && shape.colours != 3 && shape.colours != 4) {
    damaged(QCoreApplication::translate("pnm", "its tuple type \"%1\" does not fit its depth")
                .arg(QString::fromStdString(tuple)));
  }
  return shape;
}

// Reads one image's header at the reader's position.
layout read_header(header_reader& reader, std::span<const unsigned char> file) {
  if (file.size() - reader.at() < 2 || file[reader.at()] != 'P') {
    damaged(QCoreApplication::translate("pnm", "an image does not start with a PNM signature"));
  }
  const char kind = static_cast<char>(file[reader.at() + 1]);
  reader.skip(2);
  if (kind == '7') {
    return read_pam_header(reader);
  }
  layout shape;
  shape.kind = kind;
  shape.float_map = kind == 'f' || kind == 'F';
  // The sizes stay 0 on this path. The caller must look at float_map and kind before it uses them.
  if (kind < '1' || kind > '6') {
    return shape;  // float maps, or no map at all
  }
  shape.width = reader.number(width_name, max_side);
  shape.height = reader.number(height_name, max_side);
  const bool bitmap = kind == '1' || kind == '4';
  // A bitmap header carries no maximum. Setting it to 1 lets the common scaling turn its samples
  // into 0 and 255.
  shape.maxval = bitmap ? 1 : reader.number(maxval_name, 65535);
  // The plain-text kinds 1 to 3 need no single separator, as their sample readers skip white space
  // themselves.
  if (kind >= '4') {
    reader.end_of_header();
  }
  shape.depth = kind == '3' || kind == '6' ? 3 : 1;
  shape.colours = static_cast<int>(shape.depth);
  return shape;
}

// Writes the high byte first for 16 bits, so 0x1234 becomes 12 34. At 8 bits the value must
// already be 255 or less.
void put_sample(std::vector<unsigned char>& out, std::uint32_t value, int bits) {
  if (bits == 16) {
    out.push_back(static_cast<unsigned char>(value >> 8));
  }
  out.push_back(static_cast<unsigned char>(value & 0xFF));
}

// The samples of one image, in file order, whatever the map's kind.
class sample_source {
 public:
  sample_source(const layout& shape, std::span<const unsigned char> file, std::size_t at)
      : shape_(shape), file_(file), at_(at) {}

  std::size_t at() const { return at_; }

  // Keeps no count of samples: the caller asks for exactly width times height times depth of them.
  // The default case serves the binary kinds 5, 6 and 7.
  std::uint32_t next() {
    switch (shape_.kind) {
      case '1':
        return ascii_bit();
      case '2':
      case '3':
        return ascii_number();
      case '4':
        return packed_bit();
      default:
        return binary();
    }
  }

 private:
  // A bitmap's 1 is black: the sample is the inverse, on a maximum of 1.
  std::uint32_t ascii_bit() {
    while (at_ < file_.size() && (std::isspace(file_[at_]) != 0 || file_[at_] == '#')) {
      skip_space_or_comment();
    }
    if (at_ >= file_.size() || (file_[at_] != '0' && file_[at_] != '1')) {
      damaged(
          QCoreApplication::translate("pnm", "its pixel data is cut off or not made of 0 and 1"));
    }
    // One character is one sample, so digits need no space between them: "101" gives 0, 1, 0.
    return file_[at_++] == '1' ? 0 : 1;
  }

  std::uint32_t ascii_number() {
    while (at_ < file_.size() && (std::isspace(file_[at_]) != 0 || file_[at_] == '#')) {
      skip_space_or_comment();
    }
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (at_ < file_.size() && std::isdigit(file_[at_]) != 0) {
      // Five digits are enough for 65535 and keep the value at 99999 or less, far from overflow.
      // The exact comparison with the maximum is left to read_raster.
      if (++digits > 5) {
        damaged(QCoreApplication::translate("pnm", "a sample is larger than its maximum value"));
      }
      value = value * 10 + static_cast<std::uint32_t>(file_[at_++] - '0');
    }
    if (digits == 0) {
      damaged(
          QCoreApplication::translate("pnm", "its pixel data is cut off or not made of numbers"));
    }
    return value;
  }

  std::uint32_t packed_bit() {
    const std::uint64_t width = static_cast<std::uint64_t>(shape_.width);
    // Rows start on a whole byte. At column 0 the entire row is claimed and checked at once, so
    // at_ already points to the next row while bits are taken from row_start_. A width of 10
    // claims 2 bytes, and column 9 is bit 6 of the second; the 6 bits left over are never
    // returned.
    if (column_ == 0) {
      row_start_ = at_;
      at_ += static_cast<std::size_t>((width + 7) / 8);
      if (at_ > file_.size()) {
        damaged(QCoreApplication::translate("pnm", "its pixel data is cut off"));
      }
    }
    const unsigned char byte = file_[row_start_ + column_ / 8];
    const bool black = ((byte >> (7 - column_ % 8)) & 1) != 0;
    column_ = column_ + 1 == width ? 0 : column_ + 1;
    return black ? 0 : 1;
  }

  std::uint32_t binary() {
    // The sample width follows the maximum alone: 255 still means one byte, 256 means two, high
    // byte first.
    const std::size_t bytes = shape_.maxval > 255 ? 2 : 1;
    if (file_.size() - at_ < bytes) {
      damaged(QCoreApplication::translate("pnm", "its pixel data is cut off"));
    }
    const unsigned char* data = file_.data() + at_;
    at_ += bytes;
    return bytes == 1 ? data[0] : (std::uint32_t{data[0]} << 8) | data[1];
  }

  void skip_space_or_comment() {
    if (file_[at_] == '#') {
      while (at_ < file_.size() && file_[at_] != '\n' && file_[at_] != '\r') {
        ++at_;
      }
    } else {
      ++at_;
    }
  }

  // A reference, so the layout must outlive this object.
  const layout& shape_;
  std::span<const unsigned char> file_;
  std::size_t at_;
  std::size_t row_start_ = 0;
  std::uint64_t column_ = 0;
};

// On entry `at` is the first raster byte; on return it is the byte after the last sample. It is
// left unchanged when a failure is thrown.
pnm_image read_raster(const layout& shape, std::span<const unsigned char> file, std::size_t& at) {
  const bool wide = shape.maxval > 255;
  const auto samples = static_cast<std::uint64_t>(shape.width) *
                       static_cast<std::uint64_t>(shape.height) *
                       static_cast<std::uint64_t>(shape.depth);
  // Binary maps must hold all their samples; every other kind has at least
  // one byte for eight of them.
  const std::uint64_t least = shape.kind == '5' || shape.kind == '6' || shape.kind == '7'
                                  ? samples * (wide ? 2 : 1)
                                  : samples / 8;
  // Runs before the reserve below, so a short file with huge sides fails here instead of asking
  // for memory out of proportion to its size.
  if (least > file.size() - at) {
    damaged(QCoreApplication::translate("pnm", "its pixel data is cut off"));
  }
  pnm_image image;
  image.width = static_cast<int>(shape.width);
  image.height = static_cast<int>(shape.height);
  image.bits = wide ? 16 : 8;
  image.colours = shape.colours;
  // With a maximum of 100, a sample of 50 becomes (50 * 255 + 50) / 100 = 128, and 100 becomes
  // 255.
  const std::uint32_t full = wide ? 65535 : 255;
  const auto maxval = static_cast<std::uint32_t>(shape.maxval);
  image.colour.reserve(static_cast<std::size_t>(samples) * (wide ? 2 : 1));
  sample_source source(shape, file, at);
  for (std::uint64_t n = 0; n < samples; ++n) {
    const std::uint32_t value = source.next();
    // Must precede the scaling: with value at most maxval, the largest product, 65535 * 65535 +
    // 32767, still fits 32 bits.
    if (value > maxval) {
      damaged(QCoreApplication::translate("pnm", "a sample is larger than its maximum value"));
    }
    // Scaled to the whole range, rounded: a PDF has no maximum value.
    const std::uint32_t scaled = (value * full + maxval / 2) / maxval;
    // Alpha is the last sample of each pixel: at depth 4 these are samples 3, 7, 11 and so on.
    const bool is_alpha = shape.alpha && n % static_cast<std::uint64_t>(shape.depth) ==
                                             static_cast<std::uint64_t>(shape.depth) - 1;
    put_sample(is_alpha ? image.alpha : image.colour, scaled, image.bits);
  }
  at = source.at();
  return image;
}

// A float map, left to MuPDF, which reads one rightly; MuPDF's reader of
// several images in a file must not see what follows it.
void check_single_float_map(header_reader& reader, const layout& shape,
                            std::span<const unsigned char> file) {
  // Position 2 is just after the signature of the file's first image, so a float map further on is
  // refused.
  if (!shape.float_map || reader.at() != 2) {
    damaged(QCoreApplication::translate("pnm", "it mixes float maps with other maps"));
  }
  const long width = reader.number(width_name, max_side);
  const long height = reader.number(height_name, max_side);
  const std::string scale = reader.word();
  reader.end_of_header();
  // Four bytes a sample, three samples a pixel for 'F' and one for 'f'.
  const std::uint64_t size = static_cast<std::uint64_t>(width) *
                             static_cast<std::uint64_t>(height) * (shape.kind == 'F' ? 3 : 1) * 4;
  if (scale.empty() || size > file.size() - reader.at()) {
    damaged(QCoreApplication::translate("pnm", "its float header is damaged or its data cut off"));
  }
  reader.skip(static_cast<std::size_t>(size));
  reader.skip_space();
  if (!reader.at_end()) {
    damaged(QCoreApplication::translate("pnm", "it holds more than one float map"));
  }
}

}  // namespace

// Returns at least one image unless the file is a float map; an empty file already fails in
// read_header.
std::optional<std::vector<pnm_image>> read_pnm(std::span<const unsigned char> file) {
  std::vector<pnm_image> images;
  header_reader reader(file);
  while (true) {
    const layout shape = read_header(reader, file);
    if (shape.float_map) {
      if (!images.empty()) {
        damaged(QCoreApplication::translate("pnm", "it mixes float maps with other maps"));
      }
      check_single_float_map(reader, shape, file);
      return std::nullopt;
    }
    if (shape.kind < '1' || shape.kind > '7') {
      damaged(QCoreApplication::translate("pnm", "an image does not start with a PNM signature"));
    }
    std::size_t at = reader.at();
    images.push_back(read_raster(shape, file, at));
    // The raster code worked on its own copy of the position; this brings the reader up to it.
    reader.skip(at - reader.at());
    // Another image may follow, after optional white space.
    reader.skip_space();
    if (reader.at_end()) {
      return images;
    }
  }
}

}  // namespace quirefold
