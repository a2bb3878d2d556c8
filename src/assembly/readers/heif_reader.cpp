#include "assembly/readers/heif_reader.h"

#include "assembly/readers/avif_reader.h"

#include "assembly/base/failure.h"
#include "assembly/readers/exif_resolution.h"
#include "assembly/readers/iso_boxes.h"

#include <libheif/heif.h>
#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quirefold {

namespace {

void check(const heif_error& error) {
  if (error.code == heif_error_Ok) {
    return;
  }
  // Missing data gets a message of its own, so that a cut-off file can be told from one libheif
  // cannot decode for other reasons.
  if (error.subcode == heif_suberror_End_of_data) {
    fail(QCoreApplication::translate("picture", "truncated: the picture data ends early"));
  }
  fail(QCoreApplication::translate("picture", "libheif cannot decode it: %1")
           .arg(QString::fromUtf8(error.message)));
}

// One deleter for all libheif types: the overload follows from the pointer's type, so an owner
// cannot call the wrong free function.
struct heif_deleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
  void operator()(heif_image* image) const { heif_image_release(image); }
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
template <typename T>
using heif_owner = std::unique_ptr<T, heif_deleter>;

// The colour the file states: a profile, else code points. Read from the
// file's boxes, or else from the decoded picture, which has what the coded
// stream says (HEVC's own colour description).
template <typename Source>
void read_colour(const Source* source, decoded_picture& picture, bool& full_range) {
  constexpr bool from_handle = std::is_same_v<Source, heif_image_handle>;
  const auto type = [&] {
    if constexpr (from_handle) {
      return heif_image_handle_get_color_profile_type(source);
    } else {
      return heif_image_get_color_profile_type(source);
    }
  }();
  switch (type) {
    case heif_color_profile_type_rICC:
    case heif_color_profile_type_prof:
      if constexpr (from_handle) {
        picture.icc.resize(heif_image_handle_get_raw_color_profile_size(source));
        check(heif_image_handle_get_raw_color_profile(source, picture.icc.data()));
      } else {
        picture.icc.resize(heif_image_get_raw_color_profile_size(source));
        check(heif_image_get_raw_color_profile(source, picture.icc.data()));
      }
      break;
    case heif_color_profile_type_nclx: {
      heif_color_profile_nclx* raw = nullptr;
      const heif_error error = [&] {
        if constexpr (from_handle) {
          return heif_image_handle_get_nclx_color_profile(source, &raw);
        } else {
          return heif_image_get_nclx_color_profile(source, &raw);
        }
      }();
      // libheif 1.15 leaves what it allocated when a code point is one it
      // does not know; such a file is drawn by readers as if unmarked.
      const heif_owner<heif_color_profile_nclx> nclx(raw);
      if (error.code != heif_error_Ok || !nclx) {
        break;
      }
      picture.coded.primaries = nclx->color_primaries;
      picture.coded.transfer = nclx->transfer_characteristics;
      // Colour coded as RGB itself (an identity matrix), as lossless AVIF
      // and HEIF are: the decoded pixels are the picture's own.
      picture.lossless = nclx->matrix_coefficients == heif_matrix_coefficients_RGB_GBR;
      full_range = nclx->full_range_flag != 0;
      break;
    }
    default:
      break;
  }
}

// The properties (in 'ipco') that 'ipma' associates with an item, for
// what libheif does not say of it.
struct item_properties {
  iso::bytes ipco;
  std::vector<std::uint32_t> indices;  // from 1
};

item_properties find_item_properties(iso::bytes meta_children, std::uint64_t wanted) {
  using iso::big_endian;
  using iso::has;
  const iso::bytes iprp = iso::boxes(meta_children).find("iprp");
  item_properties found{iso::boxes(iprp).find("ipco"), {}};
  const iso::bytes ipma = iso::boxes(iprp).find("ipma");
  if (!has(ipma, 0, 8)) {
    return {};
  }
  const std::size_t item_size = ipma[0] < 1 ? 2 : 4;
  const std::size_t index_size = (ipma[3] & 1) != 0 ? 2 : 1;
  const std::uint64_t count = big_endian(ipma, 4, 4);
  std::size_t at = 8;
  for (std::uint64_t n = 0; n < count && has(ipma, at, item_size + 1); ++n) {
    const std::uint64_t item = big_endian(ipma, at, item_size);
    const std::size_t associations = ipma[at + item_size];
    at += item_size + 1;
    if (!has(ipma, at, associations * index_size)) {
      return {};
    }
    for (std::size_t i = 0; i < associations; ++i, at += index_size) {
      if (item == wanted) {
        // The top bit says whether the property is essential.
        const std::uint64_t mask = index_size == 2 ? 0x7fff : 0x7f;
        found.indices.push_back(
            static_cast<std::uint32_t>(big_endian(ipma, at, index_size) & mask));
      }
    }
  }
  return found;
}

// The first item that `item` is derived from ('dimg' in 'iref': the
// first tile of a grid); 0 where none.
std::uint64_t first_derived_from(iso::bytes meta_children, std::uint64_t item) {
  using iso::big_endian;
  using iso::has;
  const iso::bytes iref = iso::boxes(meta_children).find("iref");
  if (!has(iref, 0, 4)) {
    return 0;
  }
  const std::size_t id_size = iref[0] == 0 ? 2 : 4;
  iso::boxes references(iref.subspan(4));
  std::array<char, 4> type{};
  iso::bytes body;
  while (references.next(type, body)) {
    if (std::string_view(type.data(), 4) == "dimg" && has(body, 0, 2 * id_size + 2) &&
        big_endian(body, 0, id_size) == item && big_endian(body, id_size, 2) > 0) {
      return big_endian(body, id_size + 2, id_size);
    }
  }
  return 0;
}

// Whether the properties of `item` code it as grey alone: true or false
// where they have a coding configuration, none where they have not.
std::optional<bool> grey_configuration(iso::bytes meta_children, std::uint64_t item) {
  const item_properties found = find_item_properties(meta_children, item);
  iso::boxes properties(found.ipco);
  std::array<char, 4> type{};
  iso::bytes body;
  for (std::uint32_t index = 1; properties.next(type, body); ++index) {
    if (std::find(found.indices.begin(), found.indices.end(), index) == found.indices.end()) {
      continue;
    }
    const std::string_view name(type.data(), 4);
    if (name == "hvcC" && iso::has(body, 16, 1)) {
      return (body[16] & 3) == 0;
    }
    if (name == "av1C" && iso::has(body, 2, 1)) {
      return (body[2] & 0x10) != 0;
    }
  }
  return std::nullopt;
}

// The primary item of a file's 'meta' box, and the box's children; an
// item of 0 where it names none.
struct primary_item {
  iso::bytes meta_children;
  std::uint64_t item = 0;
};

primary_item find_primary_item(iso::bytes file) {
  const iso::bytes meta = iso::boxes(file).find("meta");
  if (!iso::has(meta, 0, 4)) {
    return {};
  }
  const iso::bytes children = meta.subspan(4);
  const iso::bytes pitm = iso::boxes(children).find("pitm");
  const std::size_t id_size = iso::has(pitm, 0, 1) && pitm[0] != 0 ? 4 : 2;
  if (!iso::has(pitm, 4, id_size)) {
    return {};
  }
  return {children, iso::big_endian(pitm, 4, id_size)};
}

// Whether the primary picture is coded as grey alone (HEVC's
// chroma_format_idc 0, AV1's mono_chrome), which libheif 1.15 does not
// say.
bool coded_grey(iso::bytes file) {
  const primary_item primary = find_primary_item(file);
  std::uint64_t item = primary.item;
  // A grid (as libheif writes pictures of odd sizes) is coded in its tiles.
  for (int depth = 0; depth < 4 && item != 0; ++depth) {
    if (const std::optional<bool> grey = grey_configuration(primary.meta_children, item)) {
      return *grey;
    }
    item = first_derived_from(primary.meta_children, item);
  }
  return false;
}

// The type of `item` ('infe' in 'iinf', versions 2 and 3); empty where it
// is not stated.
std::string_view item_type(iso::bytes meta_children, std::uint64_t item) {
  using iso::big_endian;
  using iso::has;
  const iso::bytes iinf = iso::boxes(meta_children).find("iinf");
  if (!has(iinf, 0, 4)) {
    return {};
  }
  iso::boxes entries(iinf.subspan(iinf[0] == 0 ? 6 : 8));
  std::array<char, 4> type{};
  iso::bytes body;
  while (entries.next(type, body)) {
    if (std::string_view(type.data(), 4) != "infe" || !has(body, 0, 1) || body[0] < 2) {
      continue;
    }
    const std::size_t id_size = body[0] == 2 ? 2 : 4;
    if (has(body, 4, id_size + 6) && big_endian(body, 4, id_size) == item) {
      return {reinterpret_cast<const char*>(body.data()) + 4 + id_size + 2, 4};
    }
  }
  return {};
}

// The first extent of `item`'s data, in the file or in 'idat' ('iloc''s
// construction methods 0 and 1); empty where it is neither.
iso::bytes item_data(iso::bytes file, iso::bytes meta_children, std::uint64_t item) {
  using iso::big_endian;
  using iso::has;
  const iso::bytes iloc = iso::boxes(meta_children).find("iloc");
  if (!has(iloc, 0, 6)) {
    return {};
  }
  const int version = iloc[0];
  const std::size_t offset_size = iloc[4] >> 4;
  const std::size_t length_size = iloc[4] & 15;
  const std::size_t base_size = iloc[5] >> 4;
  const std::size_t index_size = version >= 1 ? iloc[5] & 15 : 0;
  const std::size_t id_size = version < 2 ? 2 : 4;
  if (!has(iloc, 6, id_size)) {
    return {};
  }
  const std::uint64_t count = big_endian(iloc, 6, id_size);
  std::size_t at = 6 + id_size;
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::size_t method_size = version >= 1 ? 2 : 0;
    if (!has(iloc, at, id_size + method_size + 2 + base_size + 2)) {
      return {};
    }
    const std::uint64_t id = big_endian(iloc, at, id_size);
    at += id_size;
    const std::uint64_t method = method_size != 0 ? big_endian(iloc, at, 2) & 15 : 0;
    at += method_size + 2;
    const std::uint64_t base = big_endian(iloc, at, base_size);
    at += base_size;
    const std::uint64_t extents = big_endian(iloc, at, 2);
    at += 2;
    const std::size_t extent_size = index_size + offset_size + length_size;
    if (id == item && extents > 0 && has(iloc, at, extent_size)) {
      const std::uint64_t offset = base + big_endian(iloc, at + index_size, offset_size);
      const std::uint64_t length = big_endian(iloc, at + index_size + offset_size, length_size);
      const iso::bytes from = method == 0   ? file
                              : method == 1 ? iso::boxes(meta_children).find("idat")
                                            : iso::bytes{};
      if (offset > from.size() || length > from.size() - offset) {
        return {};
      }
      return from.subspan(offset, length);
    }
    if (extents >
        (iloc.size() - std::min(at, iloc.size())) / std::max<std::size_t>(1, extent_size)) {
      return {};
    }
    at += extents * extent_size;
  }
  return {};
}

// Refuses a grid that states more pixels than may be decoded: libheif
// 1.15 takes its size from the grid's own data, past the item's stated
// size, and would allocate 65535 × 65535 pixels for a file of 900 bytes.
void check_grid_size(iso::bytes file) {
  const primary_item primary = find_primary_item(file);
  if (primary.item == 0 || item_type(primary.meta_children, primary.item) != "grid") {
    return;
  }
  // ImageGrid: version, flags (bit 0: 32-bit sizes), rows and columns
  // less one, then the output's width and height.
  const iso::bytes grid = item_data(file, primary.meta_children, primary.item);
  const std::size_t field = iso::has(grid, 1, 1) && (grid[1] & 1) != 0 ? 4 : 2;
  if (iso::has(grid, 4, 2 * field)) {
    check_pixel_count(iso::big_endian(grid, 4, field), iso::big_endian(grid, 4 + field, field));
  }
}

// The EXIF block of the primary picture, without the offset to its TIFF
// header that HEIF puts first; empty where there is none.
std::vector<unsigned char> primary_exif(const heif_image_handle* handle) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) {
    return {};
  }
  std::vector<unsigned char> exif(heif_image_handle_get_metadata_size(handle, id));
  if (exif.size() < 4 ||
      heif_image_handle_get_metadata(handle, id, exif.data()).code != heif_error_Ok) {
    return {};
  }
  const std::uint64_t offset = iso::big_endian(exif, 0, 4);
  if (offset > exif.size() - 4) {
    return {};
  }
  exif.erase(exif.begin(), exif.begin() + 4 + static_cast<std::ptrdiff_t>(offset));
  return exif;
}

}  // namespace

bool is_heif(std::span<const unsigned char> file) {
  if (file.size() < 12 || std::memcmp(file.data() + 4, "ftyp", 4) != 0 || is_avif(file)) {
    return false;
  }
  const int length = static_cast<int>(std::min<size_t>(file.size(), 1024));  // the ftyp box
  return heif_check_filetype(file.data(), length) != heif_filetype_no;
}

decoded_picture decode_heif(std::span<const unsigned char> file) {
  if (file.size() > INT_MAX) {
    fail(QCoreApplication::translate("picture", "libheif cannot decode it: %1")
             .arg(QStringLiteral("> 2 GiB")));
  }
  const heif_owner<heif_context> context(heif_context_alloc());
  // No side longer than PDF readers draw: anything larger is refused
  // before its tiles are decoded.
  heif_context_set_maximum_image_size_limit(context.get(), 1 << 16);
  check(
      heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr));
  heif_image_handle* raw_handle = nullptr;
  check(heif_context_get_primary_image_handle(context.get(), &raw_handle));
  const heif_owner<heif_image_handle> handle(raw_handle);

  check_grid_size(file);
  decoded_picture picture;
  check_picture_size(static_cast<unsigned>(heif_image_handle_get_width(handle.get())),
                     static_cast<unsigned>(heif_image_handle_get_height(handle.get())));
  // Without a stated range, levels are taken as full, as libheif does.
  bool full_range = true;
  read_colour(handle.get(), picture, full_range);
  const std::vector<unsigned char> exif = primary_exif(handle.get());
  const exif_resolution resolution = read_exif_resolution(exif);
  picture.xres = resolution.x;
  picture.yres = resolution.y;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const int luma_bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const bool deep = luma_bits > 8;
  const bool grey = coded_grey(file);
  const heif_owner<heif_decoding_options> options(heif_decoding_options_alloc());
  options->strict_decoding = 1;
  const heif_chroma chroma =
      deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_BE : heif_chroma_interleaved_RRGGBB_BE)
           : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  heif_image* raw_image = nullptr;
  check(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, chroma, options.get()));
  const heif_owner<heif_image> image(raw_image);
  if (heif_image_handle_get_color_profile_type(handle.get()) ==
      heif_color_profile_type_not_present) {
    read_colour(image.get(), picture, full_range);
  }

  // The size after rotation and clean aperture, as decoded.
  picture.width = heif_image_get_width(image.get(), heif_channel_interleaved);
  picture.height = heif_image_get_height(image.get(), heif_channel_interleaved);
  check_picture_size(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
  const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  picture.depth = deep ? bits : 8;
  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (plane == nullptr) {
    check({heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "no pixels"});
  }
  const size_t sample = deep ? 2 : 1;
  const size_t channels = alpha ? 4 : 3;
  // Grey as libheif 1.15 gives it: its levels as coded in all three
  // samples, limited range (16 to 235 at 8 bits) not stretched.
  const size_t colours = grey ? 1 : 3;
  picture.colours = static_cast<int>(colours);
  const auto width = static_cast<size_t>(picture.width);
  const auto height = static_cast<size_t>(picture.height);
  picture.colour.resize(width * height * colours * sample);
  if (alpha) {
    picture.alpha.resize(width * height * sample);
  }
  const unsigned max = (1u << bits) - 1;
  const unsigned black = grey && !full_range ? 16u << (bits - 8) : 0;
  const unsigned range = grey && !full_range ? 219u << (bits - 8) : max;
  // Samples of 10 or 12 bits scaled to 16 as a PDF reads them, so that
  // scaling back gives each value again; alpha is always full range.
  const auto put = [&](unsigned char* to, const uint8_t* from, bool levels) {
    const unsigned coded = deep ? (unsigned{from[0]} << 8 | from[1]) & max : *from;
    const unsigned low = levels ? black : 0;
    const unsigned span = levels ? range : max;
    const unsigned value = std::min(coded - std::min(coded, low), span);
    const unsigned out_max = deep ? 65535u : 255u;
    const unsigned scaled = (value * out_max + span / 2) / span;
    if (deep) {
      to[0] = static_cast<unsigned char>(scaled >> 8);
      to[1] = static_cast<unsigned char>(scaled);
    } else {
      *to = static_cast<unsigned char>(scaled);
    }
  };
  // Opaque 8-bit colour as it is, row by row: put() would give each
  // sample unchanged, a division at a time.
  const bool as_it_is = !deep && !grey && !alpha;
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* row = plane + y * static_cast<size_t>(stride);
    if (as_it_is) {
      std::memcpy(&picture.colour[y * width * 3], row, width * 3);
      continue;
    }
    for (size_t x = 0; x < width; ++x) {
      const uint8_t* pixel = row + x * channels * sample;
      unsigned char* colour = &picture.colour[(y * width + x) * colours * sample];
      for (size_t c = 0; c < colours; ++c) {
        put(colour + c * sample, pixel + c * sample, true);
      }
      if (alpha) {
        put(&picture.alpha[(y * width + x) * sample], pixel + 3 * sample, false);
      }
    }
  }
  if (grey) {
    // The matrix says nothing of grey's coding.
    picture.lossless = false;
  }
  return picture;
}

}  // namespace quirefold
