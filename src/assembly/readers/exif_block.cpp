/*
 * Reads single fields out of a TIFF-structured block in either byte order. The constructor settles
 * the byte order and validity, find() walks a directory's entries, and read() and text() fetch
 * values, with read() giving 0 beyond the block.
 */
#include "assembly/readers/exif_block.h"

#include <cstring>

namespace quirefold {

namespace {

constexpr std::size_t entry_size = 12;
constexpr std::uint16_t ascii_type = 2;

}  // namespace

exif_block::exif_block(std::span<const unsigned char> exif) {
  if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) {
    exif = exif.subspan(6);
  }
  if (exif.size() < 8) {
    return;
  }
  little_ = exif[0] == 'I' && exif[1] == 'I';
  if (!little_ && !(exif[0] == 'M' && exif[1] == 'M')) {
    return;
  }
  // Both members must be set before read() can check the 42. Without a known byte order mark the
  // block stays empty.
  bytes_ = exif;
  valid_ = read(2, 2) == 42;
}

std::uint32_t exif_block::read(std::size_t at, int bytes) const {
  const auto length = static_cast<std::size_t>(bytes);
  // Compared by subtraction, since `at` + `length` could overflow.
  if (at > bytes_.size() || bytes_.size() - at < length) {
    return 0;
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Little-endian bytes are taken last to first: 2A 00 gives 0x002A, 42.
    const std::uint32_t byte = bytes_[at + (little_ ? length - 1 - i : i)];
    value = value << 8 | byte;
  }
  return value;
}

std::size_t exif_block::first_directory() const { return read(4, 4); }

std::optional<exif_field> exif_block::find(std::size_t directory, std::uint16_t tag) const {
  // A valid block has at least 8 bytes, so the subtraction cannot wrap.
  if (!valid_ || directory > bytes_.size() - 2) {
    return std::nullopt;
  }
  const std::size_t count = read(directory, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = directory + 2 + i * entry_size;
    if (entry > bytes_.size() - entry_size) {
      return std::nullopt;
    }
    if (read(entry, 2) == tag) {
      return exif_field{tag, static_cast<std::uint16_t>(read(entry + 2, 2)), read(entry + 4, 4),
                        entry};
    }
  }
  return std::nullopt;
}

std::span<const unsigned char> exif_block::text(const exif_field& field) const {
  if (field.type != ascii_type) {
    return {};
  }
  const std::size_t length = field.count;
  // Four bytes or fewer stand in the entry itself.
  const std::size_t at = length <= 4 ? field.at + 8 : read(field.at + 8, 4);
  if (at > bytes_.size() || bytes_.size() - at < length) {
    return {};
  }
  return bytes_.subspan(at, length);
}

}  // namespace quirefold
