#pragma once

// Reading box-structured files (ISO base media: HEIF, JPEG XL's container)
// with every length checked against the bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace quirefold::iso {

using bytes = std::span<const unsigned char>;

inline bool starts_with(bytes data, std::string_view prefix, std::size_t at = 0) {
  return at <= data.size() && data.size() - at >= prefix.size() &&
         std::memcmp(data.data() + at, prefix.data(), prefix.size()) == 0;
}

// A big-endian number of `length` bytes (0 to 8) at `at`; the caller checks
// that they are there.
inline std::uint64_t big_endian(bytes data, std::size_t at, std::size_t length) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    value = value << 8 | data[at + i];
  }
  return value;
}

inline bool has(bytes data, std::size_t at, std::size_t length) {
  return at <= data.size() && data.size() - at >= length;
}

// The bytes of a box-structured file (ISO base media: HEIF, JPEG XL's
// container) from `at`, one box at a time.
class boxes {
 public:
  explicit boxes(bytes data) : data_(data) {}

  // The next box, its type and body; false once none is left whole.
  bool next(std::array<char, 4>& type, bytes& body) {
    if (!has(data_, at_, 8)) {
      return false;
    }
    std::uint64_t size = big_endian(data_, at_, 4);
    std::size_t header = 8;
    if (size == 1) {
      if (!has(data_, at_, 16)) {
        return false;
      }
      size = big_endian(data_, at_ + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = data_.size() - at_;  // to the end
    }
    if (size < header || size > data_.size() - at_) {
      return false;
    }
    std::memcpy(type.data(), data_.data() + at_ + 4, 4);
    body = data_.subspan(at_ + header, static_cast<std::size_t>(size) - header);
    at_ += static_cast<std::size_t>(size);
    return true;
  }

  // The body of the first box of `type` from here on; empty where none.
  bytes find(std::string_view type) {
    std::array<char, 4> found{};
    bytes body;
    while (next(found, body)) {
      if (std::string_view(found.data(), 4) == type) {
        return body;
      }
    }
    return {};
  }

 private:
  bytes data_;
  std::size_t at_ = 0;
};

}  // namespace quirefold::iso
