#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <span>

namespace quirefold {

// What a JPEG's markers say about how it is coded, read only as far as the
// first frame header.
struct jpeg_header {
  int frame = -1;            // n of the SOFn marker (0 baseline, 2 progressive, 9 arithmetic ...)
  int precision = 0;         // bits per sample
  int components = 0;        // 1 grey, 3 YCbCr or RGB, 4 CMYK or YCCK
  bool adobe = false;        // an Adobe APP14 segment came before the frame header
  int adobe_transform = -1;  // 0 none (RGB, CMYK), 1 YCbCr, 2 YCCK
  // A Multi-Picture Format index (APP2 "MPF") came before the frame
  // header: further pictures (a preview, an HDR gain map) follow this
  // one's end marker. `first_picture_size` is this one's bytes, through
  // its end marker, as the index gives them; 0 where it does not.
  bool multi_picture = false;
  std::size_t first_picture_size = 0;
};

// Reads the markers of `file` up to its frame header. std::nullopt when
// the bytes are not a JPEG or end before a frame header; every length is
// checked against the data.
std::optional<jpeg_header> read_jpeg_header(std::span<const unsigned char> file);

// How far a JPEG's picture goes, found by walking its marker segments and
// the entropy-coded data of every scan, without decoding.
struct jpeg_extent {
  std::size_t end = 0;             // through the end marker, or all the bytes there are
  bool end_marker = false;         // the end marker (EOI) was reached
  bool scans_cover_image = false;  // the scans code every component, progressive ones every
                                   // coefficient to its last bit, if the last scan is whole
};

// The extent of the picture in `file`; std::nullopt when the bytes are not
// a JPEG or hold something other than markers where a marker belongs.
std::optional<jpeg_extent> read_jpeg_extent(std::span<const unsigned char> file);

// Whether PDF readers decode such data: Huffman-coded baseline, extended or
// progressive (SOF0, SOF1, SOF2), 8 bits per sample, 1, 3 or 4 components.
bool readers_decode(const jpeg_header& header);

// Why readers would not decode it, in words for a report.
QString jpeg_coding_name(const jpeg_header& header);

// Whether the samples are stored inverted, as Adobe's CMYK and YCCK are.
bool has_inverted_samples(const jpeg_header& header);

}  // namespace quirefold
