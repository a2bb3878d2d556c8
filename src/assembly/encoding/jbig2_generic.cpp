#include "assembly/encoding/jbig2_generic.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace quirefold {

namespace {

// The probability estimates of the MQ coder: each state's LPS probability,
// the state after an MPS and after an LPS, and whether an LPS swaps which
// symbol is the more probable.
struct estimate {
  std::uint16_t qe;
  std::uint8_t next_mps;
  std::uint8_t next_lps;
  std::uint8_t swap;
};

constexpr estimate estimates[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// The context a row's typical-prediction flag is coded in, among the
// pixels' own (template 0).
constexpr std::uint32_t typical_row_context = 0x9B25;

// The MQ arithmetic encoder, appending to `out`.
class mq_encoder {
 public:
  explicit mq_encoder(std::vector<unsigned char>& out) : out_(out) {
    // A byte before the first, which only a carry could reach (none can:
    // the first byte leaves the carry bit clear); dropped by finish().
    start_ = out_.size();
    out_.push_back(0);
  }

  // Codes `bit` in the context whose state is `*state` (the estimate's
  // index, the more probable symbol in the top bit).
  void encode(std::uint8_t* state, unsigned bit) {
    const unsigned index = *state & 0x7F;
    const unsigned mps = *state >> 7;
    const estimate& e = estimates[index];
    a_ -= e.qe;
    if (bit == mps) {
      if ((a_ & 0x8000) != 0) {
        c_ += e.qe;
        return;
      }
      // Where the MPS's share has fallen below the LPS's, the two swap,
      // so that the likelier symbol keeps the larger share.
      if (a_ < e.qe) {
        a_ = e.qe;
      } else {
        c_ += e.qe;
      }
      *state = std::uint8_t((mps << 7) | e.next_mps);
    } else {
      if (a_ < e.qe) {
        c_ += e.qe;
      } else {
        a_ = e.qe;
      }
      *state = std::uint8_t(((mps ^ e.swap) << 7) | e.next_lps);
    }
    renormalise();
  }

  // Ends the coded data: the fewest bits that stay inside the interval,
  // then the marker that closes it.
  void finish() {
    const std::uint32_t top = c_ + a_;
    c_ |= 0xFFFF;
    if (c_ >= top) {
      c_ -= 0x8000;
    }
    c_ <<= ct_;
    byte_out();
    c_ <<= ct_;
    byte_out();
    if (out_.back() != 0xFF) {
      out_.push_back(0xFF);
    }
    out_.push_back(0xAC);
    out_.erase(out_.begin() + std::ptrdiff_t(start_));
  }

 private:
  void renormalise() {
    do {
      a_ <<= 1;
      c_ <<= 1;
      if (--ct_ == 0) {
        byte_out();
      }
    } while ((a_ & 0x8000) == 0);
  }

  // Moves the top byte of C out; after a 0xFF only seven bits, so that a
  // carry cannot run into it and the decoder sees no marker.
  void byte_out() {
    unsigned char& last = out_.back();
    if (last != 0xFF) {
      if (c_ < 0x8000000) {
        out_.push_back(std::uint8_t(c_ >> 19));
        c_ &= 0x7FFFF;
        ct_ = 8;
        return;
      }
      ++last;
      if (last != 0xFF) {
        c_ &= 0x7FFFFFF;
        out_.push_back(std::uint8_t(c_ >> 19));
        c_ &= 0x7FFFF;
        ct_ = 8;
        return;
      }
      c_ &= 0x7FFFFFF;
    }
    out_.push_back(std::uint8_t(c_ >> 20));
    c_ &= 0xFFFFF;
    ct_ = 7;
  }

  std::vector<unsigned char>& out_;
  std::size_t start_ = 0;
  std::uint32_t a_ = 0x8000;
  std::uint32_t c_ = 0;
  int ct_ = 12;
};

void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(std::uint8_t(value >> shift));
  }
}

// A segment header: no segments referred to, on page 1.
void put_segment_header(std::vector<unsigned char>& out, std::uint32_t number, std::uint8_t type,
                        std::uint32_t data_length) {
  put_u32(out, number);
  out.push_back(type);
  out.push_back(0);
  out.push_back(1);
  put_u32(out, data_length);
}

constexpr std::uint8_t page_information = 48;
constexpr std::uint8_t immediate_lossless_generic_region = 39;

// The rows with the bits past the width cleared and two zero bytes after
// each, so that the context windows read white outside the picture as the
// decoder does; the row above the first is white too.
class padded_rows {
 public:
  padded_rows(std::span<const unsigned char> rows, int width, std::size_t stride)
      : rows_(rows),
        stride_(stride),
        bytes_((std::size_t(width) + 7) / 8),
        last_mask_(std::uint8_t(0xFF << ((8 - width % 8) % 8))),
        lines_(3 * (bytes_ + 2)) {}

  std::size_t padded_bytes() const { return bytes_ + 2; }

  // Row y's copy, which stays valid until row y + 3 is asked for; row -1
  // and -2 are white.
  const unsigned char* row(long y) {
    unsigned char* line = lines_.data() + std::size_t((y + 3) % 3) * padded_bytes();
    if (y < 0) {
      std::memset(line, 0, padded_bytes());
      return line;
    }
    std::memcpy(line, rows_.data() + std::size_t(y) * stride_, bytes_);
    line[bytes_ - 1] &= last_mask_;
    line[bytes_] = 0;
    line[bytes_ + 1] = 0;
    return line;
  }

 private:
  std::span<const unsigned char> rows_;
  std::size_t stride_;
  std::size_t bytes_;
  std::uint8_t last_mask_;
  std::vector<unsigned char> lines_;
};

// Whether some row repeats the one above it (the first one above white):
// only then does typical prediction pay for its flag on every row.
bool has_typical_row(std::span<const unsigned char> rows, int width, int height,
                     std::size_t stride) {
  padded_rows lines(rows, width, stride);
  const std::size_t bytes = lines.padded_bytes();
  const unsigned char* above = lines.row(-1);
  for (long y = 0; y < height; ++y) {
    const unsigned char* line = lines.row(y);
    if (std::memcmp(line, above, bytes) == 0) {
      return true;
    }
    above = line;
  }
  return false;
}

// Codes the rows pixel by pixel in template 0 with its nominal adaptive
// pixels (3,-1), (-3,-1), (2,-2), (-2,-2). The 16-bit context is carried
// from pixel to pixel: each of its three rows' parts moves one place and
// takes in one new pixel, read from a 16-bit window over two bytes.
// The coder is made here, and lives only here, so that its registers stay
// in the machine's.
void code_region(std::vector<unsigned char>& out, std::span<const unsigned char> rows, int width,
                 int height, std::size_t stride, bool typical_prediction) {
  mq_encoder coder(out);
  std::vector<std::uint8_t> states(1 << 16, 0);
  padded_rows lines(rows, width, stride);
  const std::size_t bytes = (std::size_t(width) + 7) / 8;
  const unsigned char* above2 = lines.row(-2);
  const unsigned char* above = lines.row(-1);
  bool was_typical = false;
  for (long y = 0; y < height; ++y) {
    const unsigned char* line = lines.row(y);
    if (typical_prediction) {
      const bool typical = std::memcmp(line, above, lines.padded_bytes()) == 0;
      coder.encode(&states[typical_row_context], typical != was_typical ? 1 : 0);
      was_typical = typical;
      if (typical) {
        above2 = above;
        above = line;
        continue;
      }
    }
    // Pixels 0..3 of the row above at bits 7..4, 0..2 of the one above
    // that at bits 13..11; nothing yet of this row.
    std::uint32_t context =
        ((std::uint32_t(above[0]) >> 4) << 4) | ((std::uint32_t(above2[0]) >> 5) << 11);
    for (std::size_t j = 0; j < bytes; ++j) {
      const std::uint32_t window1 = (std::uint32_t(above[j]) << 8) | above[j + 1];
      const std::uint32_t window2 = (std::uint32_t(above2[j]) << 8) | above2[j + 1];
      const unsigned current = line[j];
      const int count = j + 1 < bytes ? 8 : width - int(8 * j);
      for (int k = 0; k < count; ++k) {
        const unsigned bit = (current >> (7 - k)) & 1;
        coder.encode(&states[context], bit);
        // Next: this pixel, the one four to the right in the row above,
        // three to the right in the row above that.
        context = ((context & 0x7BF7) << 1) | bit | (((window1 >> (11 - k)) & 1) << 4) |
                  (((window2 >> (12 - k)) & 1) << 11);
      }
    }
    above2 = above;
    above = line;
  }
  coder.finish();
}

}  // namespace

std::vector<unsigned char> encode_jbig2_generic(std::span<const unsigned char> rows, int width,
                                                int height, std::size_t stride) {
  if (width <= 0 || height <= 0) {
    return {};
  }
  const std::size_t bytes = (std::size_t(width) + 7) / 8;
  if (stride < bytes || rows.size() < std::size_t(height - 1) * stride + bytes) {
    throw std::invalid_argument("encode_jbig2_generic: rows shorter than the picture");
  }
  const bool typical_prediction = has_typical_row(rows, width, height, stride);

  std::vector<unsigned char> out;
  out.reserve(256 + bytes * std::size_t(height) / 8);

  // The page: its size, no resolution, white by default, lossless, one
  // stripe of the whole height.
  put_segment_header(out, 0, page_information, 19);
  put_u32(out, std::uint32_t(width));
  put_u32(out, std::uint32_t(height));
  put_u32(out, 0);
  put_u32(out, 0);
  out.push_back(0x01);
  out.push_back(0);
  out.push_back(0);

  // The region, its length filled in once coded: the whole page, combined
  // by OR onto white; arithmetic coding, template 0, its adaptive pixels.
  put_segment_header(out, 1, immediate_lossless_generic_region, 0);
  const std::size_t length_at = out.size() - 4;
  const std::size_t data_at = out.size();
  put_u32(out, std::uint32_t(width));
  put_u32(out, std::uint32_t(height));
  put_u32(out, 0);
  put_u32(out, 0);
  out.push_back(0);
  out.push_back(typical_prediction ? 0x08 : 0x00);
  for (const int at : {3, -1, -3, -1, 2, -2, -2, -2}) {
    out.push_back(std::uint8_t(at));
  }
  code_region(out, rows, width, height, stride, typical_prediction);
  const std::uint32_t length = std::uint32_t(out.size() - data_at);
  for (int i = 0; i < 4; ++i) {
    out[length_at + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
  }
  // No end of page: a PDF's JBIG2 streams leave it out, and poppler calls
  // one an unknown segment; the end of the stream ends the page.
  return out;
}

}  // namespace quirefold
