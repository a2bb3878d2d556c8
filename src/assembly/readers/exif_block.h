#pragma once

// The TIFF structure of an EXIF block, read with every offset checked
// against its bytes, for those that take single fields out of it (the
// orientation, the time a picture was taken).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quirefold {

// One entry of an image file directory: its tag, its type and count, and
// where its twelve bytes lie in the block.
struct exif_field {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::size_t at = 0;
};

class exif_block {
 public:
  // `exif` starts with its TIFF header ("II" or "MM"), or with "Exif\0\0"
  // and then that header, as some writers put the APP1 identifier first;
  // anything else is no block (valid() is false).
  explicit exif_block(std::span<const unsigned char> exif);

  bool valid() const { return valid_; }

  // Where the first directory (IFD0) starts.
  std::size_t first_directory() const;

  // The field `tag` of the directory at `directory`; std::nullopt where it
  // has none, or the directory runs out of the block before it is found.
  std::optional<exif_field> find(std::size_t directory, std::uint16_t tag) const;

  // An unsigned number of `bytes` (1 to 4) at `at`, in the block's byte
  // order; 0 where it would reach beyond the block.
  std::uint32_t read(std::size_t at, int bytes) const;

  // The bytes of an ASCII field's value (its count of them, in the entry
  // itself or where its offset points); empty where they lie outside.
  std::span<const unsigned char> text(const exif_field& field) const;

 private:
  std::span<const unsigned char> bytes_;
  bool little_ = false;
  bool valid_ = false;
};

}  // namespace quirefold
