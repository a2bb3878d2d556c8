// Each kind of image file, bound as a run binds it, must show in MuPDF and
// in poppler as the file itself shows when another decoder reads it.

#include "assembly/readers/picture_decoders.h"
#include "assembly/run/pdf_assembly.h"

#include "conformance_fixtures.h"
#include "support.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

// What a run must do with the file.
enum class treatment {
  carried,   // its compressed data goes into the PDF unchanged
  lossless,  // decoded and stored without loss
  refused,   // the run stops with a report naming the entry
  // Decoded from a lossy coding and stored as JPEG: at least 40 dB PSNR in
  // each reader (or as faithful as a JPEG of quality 95 with whole chroma
  // of the same pixels where that stays below), and no larger than that
  // JPEG.
  jpeg_stored,
  // A recompressed JPEG rebuilt, carried as the JPEG (original.jpg) is.
  reconstructed,
  // Black and white: one bit a pixel in DeviceGray, coded as JBIG2, G4 or
  // Flate (the smallest, see bilevel_run_test.cpp).
  bilevel,
};

// What the pages are compared with.
enum class reference {
  decoded,         // the file as ImageMagick decodes it, upright, on white
  colour_managed,  // the same, turned into sRGB through the file's own profile
  // CMYK samples are compared as each reader shows them in a plain
  // DeviceCMYK image of its own: readers turn CMYK into RGB differently.
  cmyk_decoded,  // the samples that ImageMagick decodes
  cmyk_known,    // the samples the fixture was made from (ref-0.pam)
  // The file as its kind's own decoder (dwebp, heif-convert, avifdec, djxl)
  // writes it, upright, on white.
  own_decoder,
  // The same with its levels stretched from 16-235 to 0-255: avifdec 0.11
  // writes 8-bit grey (4:0:0) of the limited range as coded.
  own_decoder_limited,
  rgb_known,  // the RGB pages the fixture was made from (ref-N.ppm)
};

// The /BitsPerComponent that each image of the output is stored with, and
// that of its soft mask (0: it has none); 0 bits leaves both unchecked.
struct stored_depth {
  int bits = 0;
  int mask_bits = 0;
};

// A row: the entry's name, what a run must do with it and how close each
// reader's page must come, then how to make the file and what it must be.
struct conformance_case {
  const char* name;
  const char* entry;
  treatment expected;
  tolerance allowed;
  maker make;
  checker check;
  reference truth = reference::decoded;
  stored_depth depth = {};
  // The /ColorSpace of every image of the output; null leaves it unchecked.
  const char* colorspace = nullptr;
};

// ---- The table

using t = treatment;
using r = reference;

std::vector<conformance_case> cases() {
  const png_chunk gama{"gAMA", QByteArray("\x00\x00\xb1\x8f", 4)};  // 1 / 2.2
  const png_chunk srgb{"sRGB", QByteArray(1, '\0')};
  const png_chunk iccp_srgb = iccp(QColorSpace::SRgb);
  const png_chunk iccp_adobe = iccp(QColorSpace::AdobeRgb);
  // 2 × 12000 pixels at 36 dpi: 4 × 24000 pt, more than 4800 : 1.
  png_layout tall = png_sized(2, 12000, 0);
  tall.chunks.push_back({"pHYs", QByteArray("\x00\x00\x05\x89\x00\x00\x05\x89\x01", 9)});
  const QStringList eight{"-depth", "8"};
  const QStringList sixteen{"-depth", "16"};
  const QStringList grey8{"-colorspace", "gray", "-depth", "8"};
  const QStringList grey16{"-colorspace", "gray", "-depth", "16"};
  const QStringList palette256{"+dither", "-colors", "256", "-type", "Palette"};
  const QStringList palette16{"+dither", "-colors", "16", "-type", "Palette"};
  const QStringList predictor{"-define", "tiff:predictor=2"};
  const QStringList msb{"-define", "tiff:endian=msb"};
  // No gAMA or cHRM chunk: cjxl would take the picture as gamma 2.2, not
  // sRGB, and attach a profile saying so, which MuPDF does not apply.
  const QStringList plain8{"-depth", "8", "-define", "png:exclude-chunk=gAMA,cHRM,bKGD"};
  const QStringList plain16{"-depth", "16", "-define", "png:exclude-chunk=gAMA,cHRM,bKGD"};
  // avifenc, lossy, fast; grey as 4:0:0.
  const QStringList avif_lossy{"-s", "8", "--min", "8", "--max", "16"};
  const QStringList avif_grey = avif_lossy + QStringList{"-y", "400"};
  const QStringList io{"IN", "OUT"};
  // 40 dB PSNR: the root mean square of 255 / 100 (see also jpeg_stored).
  const tolerance lossy{255, 2.55};
  // Grey of 10 and 12 bits, or stretched from the limited range, rounded
  // to 8 bits, takes a JPEG of the run's quality to an RMSE of 2.6 on the
  // pattern.
  const tolerance lossy_grey{255, 2.8};
  // clang-format off
  return {
      // PNG, every colour type at every legal depth. 16-bit samples may be
      // rounded or cut to 8 bits (1); alpha is blended with a rounding of
      // each reader's own (2, 3 with 16-bit samples).
      {"png_grey1", "1.png", t::bilevel, {0, 0}, png(png_of(0, 1)), png_kind(0, 1)},
      {"png_grey2", "1.png", t::carried, {0, 0}, png(png_of(0, 2)), png_kind(0, 2)},
      {"png_grey4", "1.png", t::carried, {0, 0}, png(png_of(0, 4)), png_kind(0, 4)},
      {"png_grey8", "1.png", t::carried, {0, 0}, png(png_of(0, 8)), png_kind(0, 8)},
      {"png_grey16", "1.png", t::carried, {1, 1.0}, png(png_of(0, 16)), png_kind(0, 16),
       r::decoded, {16, 0}},
      {"png_rgb8", "1.png", t::carried, {0, 0}, png(png_of(2, 8)), png_kind(2, 8)},
      {"png_rgb16", "1.png", t::carried, {1, 1.0}, png(png_of(2, 16)), png_kind(2, 16),
       r::decoded, {16, 0}},
      {"png_palette1", "1.png", t::lossless, {0, 0}, png(png_of(3, 1)), png_kind(3, 1)},
      {"png_palette2", "1.png", t::lossless, {0, 0}, png(png_of(3, 2)), png_kind(3, 2)},
      {"png_palette4", "1.png", t::lossless, {0, 0}, png(png_of(3, 4)), png_kind(3, 4)},
      {"png_palette8", "1.png", t::lossless, {0, 0}, png(png_of(3, 8)), png_kind(3, 8)},
      {"png_grey_alpha8", "1.png", t::lossless, {2, 1.0}, png(png_of(4, 8)), png_kind(4, 8)},
      {"png_grey_alpha16", "1.png", t::lossless, {3, 1.0}, png(png_of(4, 16)), png_kind(4, 16),
       r::decoded, {16, 16}},
      {"png_rgba8", "1.png", t::lossless, {2, 1.0}, png(png_of(6, 8)), png_kind(6, 8)},
      {"png_rgba16", "1.png", t::lossless, {3, 1.0}, png(png_of(6, 16)), png_kind(6, 16),
       r::decoded, {16, 16}},
      // A transparent colour (tRNS); at 16 bits next to near misses.
      {"png_grey2_trns", "1.png", t::lossless, {0, 0},
       png(png_of(0, 2, false, true)), png_kind(0, 2, false, {"tRNS"})},
      {"png_grey8_trns", "1.png", t::lossless, {0, 0},
       png(png_of(0, 8, false, true)), png_kind(0, 8, false, {"tRNS"})},
      {"png_grey16_trns", "1.png", t::lossless, {1, 1.0},
       png(png_of(0, 16, false, true)), png_kind(0, 16, false, {"tRNS"}), r::decoded, {16, 16}},
      {"png_rgb8_trns", "1.png", t::lossless, {0, 0},
       png(png_of(2, 8, false, true)), png_kind(2, 8, false, {"tRNS"})},
      {"png_rgb16_trns", "1.png", t::lossless, {1, 1.0},
       png(png_of(2, 16, false, true)), png_kind(2, 16, false, {"tRNS"}), r::decoded, {16, 16}},
      {"png_palette8_trns", "1.png", t::lossless, {2, 1.0},
       png(png_of(3, 8, false, true)), png_kind(3, 8, false, {"tRNS"})},
      // Interlaced (Adam7).
      {"png_grey1_interlaced", "1.png", t::bilevel, {0, 0},
       png(png_of(0, 1, true)), png_kind(0, 1, true)},
      {"png_palette4_interlaced", "1.png", t::lossless, {0, 0},
       png(png_of(3, 4, true)), png_kind(3, 4, true)},
      {"png_rgb8_interlaced", "1.png", t::lossless, {0, 0},
       png(png_of(2, 8, true)), png_kind(2, 8, true)},
      {"png_grey16_interlaced", "1.png", t::lossless, {1, 1.0},
       png(png_of(0, 16, true)), png_kind(0, 16, true), r::decoded, {16, 0}},
      {"png_rgba16_interlaced", "1.png", t::lossless, {3, 1.0},
       png(png_of(6, 16, true)), png_kind(6, 16, true), r::decoded, {16, 16}},
      // Colour chunks. An sRGB profile changes nothing; a wider one must be
      // honoured by every reader, colour management rounding its own way.
      {"png_gama", "1.png", t::carried, {0, 0},
       png(png_with(gama)), png_kind(2, 8, false, {"gAMA"})},
      {"png_srgb", "1.png", t::carried, {0, 0},
       png(png_with(srgb)), png_kind(2, 8, false, {"sRGB"})},
      {"png_iccp_srgb", "1.png", t::carried, {2, 1.0},
       png(png_with(iccp_srgb)), png_kind(2, 8, false, {"iCCP"}), r::colour_managed},
      {"png_iccp_adobe_rgb", "1.png", t::lossless, {2, 1.0},
       png(png_with(iccp_adobe)), png_kind(2, 8, false, {"iCCP"}), r::colour_managed},
      // Pages under 3 pt, and over 14400 pt.
      {"png_one_pixel_tall", "1.png", t::carried, {0, 0}, png(png_sized(37, 1, 2)), png_kind(2, 8)},
      {"png_one_pixel_wide", "1.png", t::carried, {0, 0}, png(png_sized(1, 23, 0)), png_kind(0, 8)},
      {"png_two_by_one", "1.png", t::carried, {0, 0}, png(png_sized(2, 1, 2)), png_kind(2, 8)},
      {"png_very_tall", "1.png", t::carried, {0, 0}, png(tall), png_kind(0, 8)},

      // JPEG. Decoders of the same DCT data may round differently.
      {"jpeg_grey", "1.jpg", t::carried, {4, 1.0},
       converted(grey8 + QStringList{"-quality", "90"}), jpeg_kind(0, 8, 1)},
      {"jpeg_rgb_444", "1.jpg", t::carried, {4, 1.0},
       converted(eight + QStringList{"-quality", "92", "-sampling-factor", "1x1"}),
       jpeg_kind(0, 8, 3)},
      {"jpeg_rgb_420", "1.jpg", t::carried, {4, 1.0},
       converted(eight + QStringList{"-quality", "85", "-sampling-factor", "2x2"}),
       jpeg_kind(0, 8, 3)},
      {"jpeg_extended", "1.jpg", t::carried, {4, 1.0}, cjpeg({"-quality", "2"}), jpeg_kind(1, 8, 3)},
      {"jpeg_progressive", "1.jpg", t::carried, {4, 1.0},
       transcoded({"-progressive"}), jpeg_kind(2, 8, 3)},
      {"jpeg_restart_markers", "1.jpg", t::carried, {4, 1.0},
       cjpeg({"-restart", "1B"}), jpeg_kind(0, 8, 3, -1, true)},
      {"jpeg_arithmetic", "1.jpg", t::lossless, {4, 1.0},
       transcoded({"-arithmetic"}), jpeg_kind(9, 8, 3)},
      {"jpeg_arithmetic_progressive", "1.jpg", t::lossless, {4, 1.0},
       transcoded({"-arithmetic", "-progressive"}), jpeg_kind(10, 8, 3)},
      {"jpeg_cmyk_adobe_inverted", "1.jpg", t::carried, {1, 0.5},
       cmyk_blocks(true), jpeg_kind(0, 8, 4, 0), r::cmyk_decoded},
      // Every decoder at hand takes every CMYK JPEG for inverted: the truth
      // of one without the Adobe marker is the ink it was made from.
      {"jpeg_cmyk_plain", "1.jpg", t::carried, {1, 0.5},
       cmyk_blocks(false), jpeg_kind(0, 8, 4), r::cmyk_known},
      {"jpeg_ycck", "1.jpg", t::carried, {4, 1.0},
       converted(eight + QStringList{"-colorspace", "CMYK", "-quality", "92"}),
       jpeg_kind(0, 8, 4, 2), r::cmyk_decoded},
      {"jpeg_exif_1", "1.jpg", t::carried, {4, 1.0}, exif_oriented(1), jpeg_exif_kind(1)},
      {"jpeg_exif_2", "1.jpg", t::carried, {4, 1.0}, exif_oriented(2), jpeg_exif_kind(2)},
      {"jpeg_exif_3", "1.jpg", t::carried, {4, 1.0}, exif_oriented(3), jpeg_exif_kind(3)},
      {"jpeg_exif_4", "1.jpg", t::carried, {4, 1.0}, exif_oriented(4), jpeg_exif_kind(4)},
      {"jpeg_exif_5", "1.jpg", t::carried, {4, 1.0}, exif_oriented(5), jpeg_exif_kind(5)},
      {"jpeg_exif_6", "1.jpg", t::carried, {4, 1.0}, exif_oriented(6), jpeg_exif_kind(6)},
      {"jpeg_exif_7", "1.jpg", t::carried, {4, 1.0}, exif_oriented(7), jpeg_exif_kind(7)},
      {"jpeg_exif_8", "1.jpg", t::carried, {4, 1.0}, exif_oriented(8), jpeg_exif_kind(8)},
      // MuPDF's libjpeg reads neither 12-bit nor lossless JPEG.
      {"jpeg_12_bit", "1.jpg", t::refused, {}, twelve_bit_jpeg(), jpeg_kind(1, 12, 1)},
      {"jpeg_lossless", "1.jpg", t::refused, {}, lossless_grey_jpeg(), jpeg_kind(3, 8, 1)},

      // BMP. ImageMagick writes a 108- or 124-byte header unless told "bmp3".
      {"bmp_rgb24", "1.bmp", t::lossless, {0, 0},
       converted_as("bmp3", eight), bmp_kind(40, 24, 0)},
      {"bmp_rgba32", "1.bmp", t::lossless, {2, 1.0},
       converted_with_alpha(eight), bmp_kind(124, 32, 3)},
      {"bmp_rgb565", "1.bmp", t::lossless, {0, 0},
       converted(eight + QStringList{"-define", "bmp:subtype=RGB565"}), bmp_kind(124, 16, 3)},
      {"bmp_palette8_rle", "1.bmp", t::lossless, {0, 0},
       converted(palette256), bmp_kind(124, 8, 1)},
      {"bmp_palette4", "1.bmp", t::lossless, {0, 0},
       converted_as("bmp3", palette16), bmp_kind(40, 4, 0)},
      {"bmp_palette4_v5_header", "1.bmp", t::lossless, {0, 0},
       converted(palette16), bmp_kind(124, 4, 0)},
      {"bmp_mono", "1.bmp", t::bilevel, {0, 0},
       converted_as("bmp3", {"-monochrome"}), bmp_kind(40, 1, 0)},
      {"bmp_mono_v4_header", "1.bmp", t::bilevel, {0, 0},
       converted({"-monochrome"}), bmp_kind(108, 1, 0)},

      // GIF.
      {"gif", "1.gif", t::lossless, {0, 0},
       converted({"+dither", "-colors", "256"}), identified_as("GIF 8 False None")},
      {"gif_transparent", "1.gif", t::lossless, {0, 0},
       converted_with_alpha({"-channel", "A", "-threshold", "50%", "+channel",
                             "+dither", "-colors", "255"}),
       identified_as("GIF 8 True None")},
      {"gif_mono", "1.gif", t::bilevel, {0, 0},
       converted({"-monochrome"}), identified_as("GIF 8 False None")},
      {"gif_interlaced", "1.gif", t::lossless, {0, 0},
       converted({"+dither", "-colors", "256", "-interlace", "GIF"}),
       identified_as("GIF 8 False GIF")},

      // TIFF.
      // Black and white in one G4 strip (carried), in strips of LZW, and
      // with 1 for black.
      {"tiff_mono_g4", "1.tif", t::bilevel, {0, 0},
       converted({"-monochrome", "-compress", "Group4"}),
       tiff_kind(1, compressed(tiff_of(1, 1, 0), 4))},
      {"tiff_mono_lzw", "1.tif", t::bilevel, {0, 0},
       converted({"-monochrome", "-depth", "1", "-compress", "LZW", "-define",
                  "tiff:rows-per-strip=5"}),
       tiff_kind(1, compressed(tiff_of(1, 1, 1), 5))},
      {"tiff_mono_black_is_zero_g4", "1.tif", t::bilevel, {0, 0},
       converted({"-monochrome", "-compress", "Group4", "-define",
                  "quantum:polarity=min-is-black"}),
       tiff_kind(1, compressed(tiff_of(1, 1, 1), 4))},
      {"tiff_rgb8", "1.tif", t::lossless, {0, 0},
       converted(eight + QStringList{"-compress", "None"}), tiff_kind(1, tiff_of(8, 3, 2))},
      {"tiff_pages", "1.tif", t::lossless, {1, 1.0}, tiff_pages(), tiff_kind(3, tiff_of(8, 3, 2))},
      {"tiff_rgb8_lzw_predictor", "1.tif", t::lossless, {0, 0},
       converted(eight + QStringList{"-compress", "LZW"} + predictor),
       tiff_kind(1, with_predictor(compressed(tiff_of(8, 3, 2), 5)))},
      {"tiff_rgb16", "1.tif", t::lossless, {1, 1.0},
       converted(sixteen + QStringList{"-compress", "None"}), tiff_kind(1, tiff_of(16, 3, 2))},
      {"tiff_rgb16_big_endian", "1.tif", t::lossless, {1, 1.0},
       converted(sixteen + QStringList{"-compress", "None"} + msb),
       tiff_kind(1, big_endian(tiff_of(16, 3, 2)))},
      // MuPDF 1.21 decodes these wrongly (see tiff_check.h), or not at all
      // (planar): refused, naming the reason, rather than bound wrong.
      {"tiff_rgb16_lzw_predictor", "1.tif", t::refused, {},
       converted(sixteen + QStringList{"-compress", "LZW"} + predictor),
       tiff_kind(1, with_predictor(compressed(tiff_of(16, 3, 2), 5)))},
      {"tiff_grey16", "1.tif", t::lossless, {1, 1.0},
       converted(grey16), tiff_kind(1, tiff_of(16, 1, 1))},
      {"tiff_rgba8", "1.tif", t::lossless, {2, 1.0},
       converted_with_alpha(eight), tiff_kind(1, tiff_of(8, 4, 2, 2))},
      {"tiff_rgba8_associated", "1.tif", t::refused, {},
       converted_with_alpha(eight + QStringList{"-define", "tiff:alpha=associated"}),
       tiff_kind(1, tiff_of(8, 4, 2, 1))},
      {"tiff_rgba16", "1.tif", t::lossless, {3, 1.0},
       converted_with_alpha(sixteen), tiff_kind(1, tiff_of(16, 4, 2, 2))},
      {"tiff_grey_alpha16", "1.tif", t::lossless, {3, 1.0},
       converted_with_alpha(grey16), tiff_kind(1, tiff_of(16, 2, 1, 2))},
      // ImageMagick keeps 16 bits in the colour map: low bytes of their own.
      {"tiff_palette8", "1.tif", t::refused, {},
       converted(palette256), tiff_kind(1, with_colormap(tiff_of(8, 1, 3)))},
      {"tiff_palette8_big_endian", "1.tif", t::lossless, {1, 1.0},
       converted(palette256 + msb), tiff_kind(1, big_endian(with_colormap(tiff_of(8, 1, 3))))},
      {"tiff_cmyk8", "1.tif", t::lossless, {0, 0},
       converted(QStringList{"-colorspace", "CMYK"} + eight), tiff_kind(1, tiff_of(8, 4, 5)),
       r::cmyk_decoded},
      {"tiff_cmyk16", "1.tif", t::lossless, {2, 1.0},
       converted(QStringList{"-colorspace", "CMYK"} + sixteen), tiff_kind(1, tiff_of(16, 4, 5)),
       r::cmyk_decoded},
      {"tiff_jpeg", "1.tif", t::lossless, {4, 1.0},
       converted(eight + QStringList{"-compress", "JPEG"}),
       tiff_kind(1, compressed(tiff_of(8, 3, 2), 7))},
      // The Orientation tag turns or mirrors the page, as EXIF does a JPEG's.
      {"tiff_orientation_3", "1.tif", t::refused, {},
       converted(eight + QStringList{"-orient", "BottomRight"}),
       tiff_kind(1, oriented(tiff_of(8, 3, 2), 3))},
      {"tiff_orientation_6", "1.tif", t::refused, {},
       converted(eight + QStringList{"-orient", "RightTop"}),
       tiff_kind(1, oriented(tiff_of(8, 3, 2), 6))},
      {"tiff_planar", "1.tif", t::refused, {},
       converted(eight + QStringList{"-interlace", "Plane"}),
       tiff_kind(1, planar(tiff_of(8, 3, 2)))},

      // PNM: samples over 8 bits are big-endian.
      {"pgm8", "1.pgm", t::lossless, {0, 0}, converted(grey8), pnm_kind("P5", 255)},
      {"ppm8", "1.ppm", t::lossless, {0, 0}, converted(eight), pnm_kind("P6", 255)},
      {"pbm", "1.pbm", t::bilevel, {0, 0}, written(pbm_file), pnm_kind("P4", 1)},
      {"pgm16", "1.pgm", t::lossless, {1, 1.0}, converted(grey16), pnm_kind("P5", 65535)},
      {"ppm16", "1.ppm", t::lossless, {1, 1.0}, converted(sixteen), pnm_kind("P6", 65535)},
      {"ppm16_plain", "1.ppm", t::lossless, {1, 1.0},
       converted(sixteen + QStringList{"-compress", "None"}), pnm_kind("P3", 65535)},
      {"pgm12", "1.pgm", t::lossless, {1, 1.0},
       converted({"-colorspace", "gray", "-depth", "12"}), pnm_kind("P5", 4095)},
      {"ppm10", "1.ppm", t::lossless, {1, 1.0},
       converted({"-depth", "10"}), pnm_kind("P6", 1023)},
      {"pam16_rgb", "1.pam", t::lossless, {1, 1.0},
       converted(sixteen), pnm_kind("P7", 65535, "RGB")},
      {"pam16_grey", "1.pam", t::lossless, {1, 1.0},
       converted(grey16), pnm_kind("P7", 65535, "GRAYSCALE")},
      {"pam8_rgba", "1.pam", t::lossless, {2, 1.0},
       converted_with_alpha(eight), pnm_kind("P7", 255, "RGB_ALPHA")},
      {"pam16_rgba", "1.pam", t::lossless, {3, 1.0},
       converted_with_alpha(sixteen), pnm_kind("P7", 65535, "RGB_ALPHA")},

      // JPEG 2000.
      {"jp2_rgb8", "1.jp2", t::lossless, {0, 0},
       converted(eight), identified_as("JP2 8 False None")},
      {"jp2_grey", "1.jp2", t::lossless, {0, 0},
       converted(grey8), identified_as("JP2 8 False None")},
      {"jp2_rgba", "1.jp2", t::lossless, {2, 1.0},
       converted_with_alpha(eight), identified_as("JP2 8 True None")},
      {"jp2_rgb16", "1.jp2", t::lossless, {1, 1.0},
       converted(sixteen), identified_as("JP2 16 False None")},
      {"j2k_codestream", "1.j2k", t::lossless, {0, 0},
       converted(eight), identified_as("J2K 8 False None")},

      // WebP: lossy as JPEG, lossless exact, alpha as a soft mask; the first
      // frame of an animation; an EXIF orientation applied.
      {"webp_lossy", "1.webp", t::jpeg_stored, lossy,
       encoded_by("cwebp", {"-quiet", "-q", "80", "IN", "-o", "OUT"}, eight),
       holds({"WEBPVP8 "}), r::own_decoder, {8, 0}},
      {"webp_lossy_alpha", "1.webp", t::jpeg_stored, lossy,
       encoded_by("cwebp", {"-quiet", "-q", "80", "IN", "-o", "OUT"}, eight, true),
       holds({"ALPH", "VP8 "}), r::own_decoder, {8, 8}},
      {"webp_lossless", "1.webp", t::lossless, {0, 0},
       encoded_by("cwebp", {"-quiet", "-lossless", "IN", "-o", "OUT"}, eight),
       holds({"VP8L"}), r::own_decoder, {8, 0}},
      {"webp_lossless_alpha", "1.webp", t::lossless, {2, 1.0},
       encoded_by("cwebp", {"-quiet", "-lossless", "-exact", "IN", "-o", "OUT"}, eight, true),
       holds({"VP8L"}), r::own_decoder, {8, 8}},
      {"webp_lossless_grey", "1.webp", t::lossless, {0, 0},
       encoded_by("cwebp", {"-quiet", "-lossless", "IN", "-o", "OUT"}, grey8),
       holds({"VP8L"}), r::own_decoder, {8, 0}},
      {"webp_animated", "1.webp", t::lossless, {0, 0},
       animated_webp(), holds({"ANIM", "ANMF"}), r::rgb_known, {8, 0}},
      {"webp_exif_orientation_6", "1.webp", t::lossless, {0, 0},
       webp_turned_by_exif(), holds({"EXIF", "VP8L"}), r::rgb_known, {8, 0}},
      {"webp_cut", "1.webp", t::refused, {},
       cut_short(encoded_by("cwebp", {"-quiet", "IN", "-o", "OUT"}, eight)), holds({"VP8 "})},

      // HEIF: HEIC (HEVC) and AVIF (AV1), at 8 to 12 bits, with alpha;
      // decoded at more than 8 bits, stored as 8-bit JPEG.
      {"heic_8", "1.heic", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-q", "80", "IN", "-o", "OUT"}, eight),
       holds({"ftypheic", "hvcC"}), r::own_decoder, {8, 0}},
      {"heic_10", "1.heic", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-q", "80", "-b", "10", "IN", "-o", "OUT"}, sixteen),
       holds({"ftypheic", "hvcC"}), r::own_decoder, {8, 0}},
      {"heic_12", "1.heic", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-q", "80", "-b", "12", "IN", "-o", "OUT"}, sixteen),
       holds({"ftypheic", "hvcC"}), r::own_decoder, {8, 0}},
      {"heic_grey", "1.heic", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-q", "80", "IN", "-o", "OUT"}, grey8),
       holds({"ftypheic", "hvcC"}), r::own_decoder, {8, 0}},
      {"heic_alpha", "1.heic", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-q", "80", "IN", "-o", "OUT"}, eight, true),
       holds({"ftypheic", "auxC"}), r::own_decoder, {8, 8}},
      // The primary picture, not its thumbnail.
      {"heic_with_thumbnail", "1.heic", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-q", "80", "-t", "16", "IN", "-o", "OUT"}, eight),
       holds({"ftypheic", "thmb"}), r::own_decoder, {8, 0}},
      {"avif_8", "1.avif", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-A", "-q", "80", "IN", "-o", "OUT"}, eight),
       holds({"ftypavif", "av1C"}), r::own_decoder, {8, 0}},
      {"avif_12", "1.avif", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-A", "-q", "80", "-b", "12", "IN", "-o", "OUT"}, sixteen),
       holds({"ftypavif", "av1C"}), r::own_decoder, {8, 0}},
      {"avif_alpha", "1.avif", t::jpeg_stored, lossy,
       encoded_by("heif-enc", {"-A", "-q", "80", "IN", "-o", "OUT"}, eight, true),
       holds({"ftypavif", "auxC"}), r::own_decoder, {8, 8}},
      // Grey coded as grey alone, its levels in either range, as they mean.
      {"heic_grey_8_full", "1.heic", t::jpeg_stored, lossy, grey_heif(false, 8, true),
       holds({"ftypheic", "hvcC", "colr"}), r::rgb_known, {8, 0}},
      {"heic_grey_8_limited", "1.heic", t::jpeg_stored, lossy, grey_heif(false, 8, false),
       holds({"ftypheic", "hvcC", "colr"}), r::rgb_known, {8, 0}},
      {"heic_grey_10_full", "1.heic", t::jpeg_stored, lossy, grey_heif(false, 10, true),
       holds({"ftypheic", "hvcC", "colr"}), r::rgb_known, {8, 0}},
      {"heic_grey_10_limited", "1.heic", t::jpeg_stored, lossy, grey_heif(false, 10, false),
       holds({"ftypheic", "hvcC", "colr"}), r::rgb_known, {8, 0}},
      {"heic_grey_12_full", "1.heic", t::jpeg_stored, lossy, grey_heif(false, 12, true),
       holds({"ftypheic", "hvcC", "colr"}), r::rgb_known, {8, 0}},
      {"heic_grey_12_limited", "1.heic", t::jpeg_stored, lossy, grey_heif(false, 12, false),
       holds({"ftypheic", "hvcC", "colr"}), r::rgb_known, {8, 0}},
      // libheif 1.15 cannot write grey AV1 of 10 bits: avifenc's rows below.
      {"avif_grey_8_full", "1.avif", t::jpeg_stored, lossy, grey_heif(true, 8, true),
       avif_coded(1, 8, true, true, false), r::rgb_known, {8, 0}, "DeviceGray"},
      {"avif_grey_8_limited", "1.avif", t::jpeg_stored, lossy, grey_heif(true, 8, false),
       avif_coded(1, 8, true, false, false), r::rgb_known, {8, 0}, "DeviceGray"},
      {"avif_grey_12_full", "1.avif", t::jpeg_stored, lossy, grey_heif(true, 12, true),
       avif_coded(1, 12, true, true, false), r::rgb_known, {8, 0}, "DeviceGray"},
      {"avif_grey_12_limited", "1.avif", t::jpeg_stored, lossy, grey_heif(true, 12, false),
       avif_coded(1, 12, true, false, false), r::rgb_known, {8, 0}, "DeviceGray"},
      {"heic_cut", "1.heic", t::refused, {},
       cut_short(encoded_by("heif-enc", {"IN", "-o", "OUT"}, eight)), holds({"ftypheic"})},
      {"avif_cut", "1.avif", t::refused, {},
       cut_short(encoded_by("heif-enc", {"-A", "IN", "-o", "OUT"}, eight)), holds({"ftypavif"})},

      // AVIF by libavif's own encoder: sequences bound as their first
      // frame, alpha, and grey (4:0:0) at 8 to 12 bits in either range,
      // stored as grey. avifenc 0.11 gives a sequence of opaque frames an
      // alpha track all opaque, which the run leaves out.
      {"avifs_animated", "1.avifs", t::jpeg_stored, lossy, animated_avif(avif_lossy, false),
       avif_coded(3, 8, false, true, true), r::own_decoder, {8, 0}},
      {"avifs_animated_alpha", "1.avifs", t::jpeg_stored, lossy, animated_avif(avif_lossy, true),
       avif_coded(3, 8, false, true, true), r::own_decoder, {8, 8}},
      {"avif_alpha_by_avifenc", "1.avif", t::jpeg_stored, lossy,
       encoded_by("avifenc", avif_lossy + io, eight, true),
       avif_coded(1, 8, false, true, true), r::own_decoder, {8, 8}},
      {"avif_10_by_avifenc", "1.avif", t::jpeg_stored, lossy,
       encoded_by("avifenc", avif_lossy + QStringList{"-d", "10"} + io, sixteen),
       avif_coded(1, 10, false, true, false), r::own_decoder, {8, 0}},
      {"avif_grey_8_full_by_avifenc", "1.avif", t::jpeg_stored, lossy,
       encoded_by("avifenc", avif_grey + QStringList{"-d", "8", "-r", "f"} + io, grey8),
       avif_coded(1, 8, true, true, false), r::own_decoder, {8, 0}, "DeviceGray"},
      {"avif_grey_8_limited_by_avifenc", "1.avif", t::jpeg_stored, lossy_grey,
       encoded_by("avifenc", avif_grey + QStringList{"-d", "8", "-r", "l"} + io, grey8),
       avif_coded(1, 8, true, false, false), r::own_decoder_limited, {8, 0}, "DeviceGray"},
      {"avif_grey_10_full_by_avifenc", "1.avif", t::jpeg_stored, lossy_grey,
       encoded_by("avifenc", avif_grey + QStringList{"-d", "10", "-r", "f"} + io, grey16),
       avif_coded(1, 10, true, true, false), r::own_decoder, {8, 0}, "DeviceGray"},
      {"avif_grey_10_limited_by_avifenc", "1.avif", t::jpeg_stored, lossy_grey,
       encoded_by("avifenc", avif_grey + QStringList{"-d", "10", "-r", "l"} + io, grey16),
       avif_coded(1, 10, true, false, false), r::own_decoder, {8, 0}, "DeviceGray"},
      {"avif_grey_12_full_by_avifenc", "1.avif", t::jpeg_stored, lossy_grey,
       encoded_by("avifenc", avif_grey + QStringList{"-d", "12", "-r", "f"} + io, grey16),
       avif_coded(1, 12, true, true, false), r::own_decoder, {8, 0}, "DeviceGray"},
      {"avif_grey_12_limited_by_avifenc", "1.avif", t::jpeg_stored, lossy_grey,
       encoded_by("avifenc", avif_grey + QStringList{"-d", "12", "-r", "l"} + io, grey16),
       avif_coded(1, 12, true, false, false), r::own_decoder, {8, 0}, "DeviceGray"},
      {"avifs_cut", "1.avifs", t::refused, {},
       cut_short(animated_avif(avif_lossy, false)), holds({"ftypavis"})},

      // JPEG XL: lossy (XYB) as JPEG; lossless exact at 8 and 16 bits, with
      // alpha; a recompressed JPEG rebuilt and carried.
      {"jxl_lossy", "1.jxl", t::jpeg_stored, lossy,
       encoded_by("cjxl", {"IN", "OUT", "-d", "1"}, plain8),
       holds({QByteArray("\xff\x0a", 2)}), r::own_decoder, {8, 0}},
      // Coded in several passes, which the decoder is given whole.
      {"jxl_progressive", "1.jxl", t::jpeg_stored, lossy,
       encoded_by("cjxl", {"IN", "OUT", "-d", "1", "-p"}, plain8),
       holds({QByteArray("\xff\x0a", 2)}), r::own_decoder, {8, 0}},
      {"jxl_lossless", "1.jxl", t::lossless, {0, 0},
       encoded_by("cjxl", {"IN", "OUT", "-d", "0"}, plain8),
       holds({QByteArray("\xff\x0a", 2)}), r::own_decoder, {8, 0}},
      {"jxl_lossless_16", "1.jxl", t::lossless, {1, 1.0},
       encoded_by("cjxl", {"IN", "OUT", "-d", "0"}, plain16),
       holds({QByteArray("\xff\x0a", 2)}), r::own_decoder, {16, 0}},
      {"jxl_lossless_alpha", "1.jxl", t::lossless, {2, 1.0},
       encoded_by("cjxl", {"IN", "OUT", "-d", "0"}, plain8, true),
       holds({QByteArray("\xff\x0a", 2)}), r::own_decoder, {8, 8}},
      {"jxl_animated", "1.jxl", t::lossless, {0, 0},
       animated_jxl(), holds({QByteArray("\xff\x0a", 2)}), r::rgb_known, {8, 0}},
      {"jxl_recompressed_jpeg", "1.jxl", t::reconstructed, {4, 1.0},
       recompressed_jpeg(), holds({"jbrd"}), r::rgb_known},
      {"jxl_cut", "1.jxl", t::refused, {},
       cut_short(encoded_by("cjxl", {"IN", "OUT", "-d", "0"}, eight)),
       holds({QByteArray("\xff\x0a", 2)})},
  };
  // clang-format on
}

// ---- Reading the pages back

// Files ref-0.EXT, ref-1.EXT ... in `scratch`, in order.
QStringList numbered_references(const QString& scratch, const QString& extension) {
  QStringList files;
  for (int i = 0;; ++i) {
    const QString path = scratch + QStringLiteral("/ref-%1.%2").arg(i).arg(extension);
    if (!QFile::exists(path)) {
      return files;
    }
    files << path;
  }
}

// The entry as its kind's own decoder writes it, for ImageMagick to read.
QString own_decoding(const fixture& f) {
  const QString out = f.scratch + QStringLiteral("/own.png");
  if (f.entry.endsWith(QLatin1String(".avif")) || f.entry.endsWith(QLatin1String(".avifs"))) {
    // A sequence's first frame.
    run_program(QStringLiteral("avifdec"), {f.entry, out});
  } else if (f.entry.endsWith(QLatin1String(".webp"))) {
    run_program(QStringLiteral("dwebp"), {"-quiet", f.entry, "-o", out});
  } else if (f.entry.endsWith(QLatin1String(".jxl"))) {
    run_program(QStringLiteral("djxl"), {f.entry, out});
  } else {
    run_program(QStringLiteral("heif-convert"), {f.entry, out});
  }
  return out;
}

// The source's pages as RGB, upright, on white.
std::vector<QImage> decoded_pages(const fixture& f, reference truth) {
  std::vector<QImage> pages;
  if (truth == reference::rgb_known) {
    for (const QString& path : numbered_references(f.scratch, QStringLiteral("ppm"))) {
      pages.push_back(rgb_image(path));
    }
    return pages;
  }
  const bool colour_managed = truth == reference::colour_managed;
  const bool own = truth == reference::own_decoder || truth == reference::own_decoder_limited;
  QStringList arguments{own ? own_decoding(f) : f.entry, "-auto-orient"};
  if (truth == reference::own_decoder_limited) {
    arguments << "-level"
              << "6.2745%,92.1569%";
  }
  if (colour_managed) {
    const QString profile = f.scratch + QStringLiteral("/srgb.icc");
    write_bytes(profile, QColorSpace(QColorSpace::SRgb).iccProfile());
    arguments << "-profile" << profile;
  }
  arguments += QStringList{
      "-background", "white",  "-alpha", "remove",  "-alpha",
      "off",         "-depth", "8",      "+adjoin", f.scratch + QStringLiteral("/ref-%d.ppm")};
  magick(arguments);
  for (const QString& path : numbered_references(f.scratch, QStringLiteral("ppm"))) {
    pages.push_back(rgb_image(path));
  }
  return pages;
}

struct cmyk_page {
  int width = 0;
  int height = 0;
  QByteArray samples;
};

std::vector<cmyk_page> cmyk_pages(const fixture& f, bool decode) {
  if (decode) {
    magick({f.entry, "-depth", "8", "+adjoin", f.scratch + QStringLiteral("/ref-%d.pam")});
  }
  std::vector<cmyk_page> pages;
  for (const QString& path : numbered_references(f.scratch, QStringLiteral("pam"))) {
    const QByteArray pam = read_bytes(path);
    const auto facts = read_pnm(pam);
    if (!facts || facts->tupltype != "CMYK" || facts->maxval != 255) {
      throw std::runtime_error(path.toStdString() + " holds no 8-bit CMYK samples");
    }
    pages.push_back({facts->width, facts->height,
                     pam.mid(facts->data_offset, qsizetype(facts->width) * facts->height * 4)});
  }
  return pages;
}

// Every JPEG stream must be one that every PDF reader decodes.
void expect_readable_jpeg_streams(const std::vector<pdf_image>& images) {
  for (const pdf_image& image : images) {
    if (image.filter != "DCTDecode") {
      continue;
    }
    const auto frame = read_jpeg_frame(image.raw);
    ASSERT_TRUE(frame.has_value()) << "a DCTDecode stream without a JPEG frame";
    EXPECT_TRUE(frame->sof >= 0 && frame->sof <= 2 && frame->precision == 8)
        << "a JPEG stream of SOF" << frame->sof << " with " << frame->precision << " bits";
  }
}

void expect_treatment(const std::vector<pdf_image>& images, const QByteArray& file,
                      treatment expected, const fixture& f) {
  if (expected == treatment::reconstructed) {
    const QByteArray original = read_bytes(f.scratch + QStringLiteral("/original.jpg"));
    EXPECT_TRUE(std::any_of(images.begin(), images.end(), [&](const pdf_image& image) {
      return image.filter == "DCTDecode" && image.raw == original;
    })) << "the JPEG that the file recompresses is not in the PDF unchanged";
    return;
  }
  if (expected == treatment::jpeg_stored) {
    EXPECT_TRUE(std::any_of(images.begin(), images.end(), [](const pdf_image& image) {
      return image.filter == "DCTDecode";
    })) << "no image stored as JPEG";
    for (const pdf_image& image : images) {
      EXPECT_TRUE(image.filter == "DCTDecode" || image.filter == "FlateDecode")
          << "an image stored " << (image.filter.empty() ? "raw" : "with " + image.filter);
    }
    return;
  }
  if (expected == treatment::bilevel) {
    for (const pdf_image& image : images) {
      EXPECT_TRUE(image.bits_per_component == 1 && image.colorspace == "DeviceGray" &&
                  (image.filter == "JBIG2Decode" || image.filter == "CCITTFaxDecode" ||
                   image.filter == "FlateDecode"))
          << "an image of " << image.bits_per_component << " bits in " << image.colorspace
          << " stored with " << image.filter;
    }
    return;
  }
  if (expected == treatment::carried) {
    const auto png = read_png(file);
    const QByteArray data = png ? png->zlib : file;
    const char* filter = png ? "FlateDecode" : "DCTDecode";
    EXPECT_TRUE(std::any_of(images.begin(), images.end(), [&](const pdf_image& image) {
      return image.filter == filter && image.raw == data;
    })) << "the file's compressed data is not in the PDF unchanged";
    return;
  }
  for (const pdf_image& image : images) {
    EXPECT_TRUE(image.filter != "" && image.filter != "DCTDecode" && image.filter != "JPXDecode")
        << "an image stored " << (image.filter.empty() ? "raw" : "with " + image.filter)
        << ", not compressed without loss";
  }
}

// A JPEG of quality 95 of `pixels` with whole chroma, as cjpeg writes it
// (libjpeg's defaults otherwise: baseline, the usual Huffman tables).
// `grey`: of one component, as a grey picture's own JPEG is.
QByteArray jpeg95(const QImage& pixels, bool grey = false) {
  QTemporaryDir dir;
  const QString ppm = dir.filePath(QStringLiteral("pixels.ppm"));
  const QString jpeg = dir.filePath(QStringLiteral("pixels.jpg"));
  EXPECT_TRUE(pixels.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM"));
  QStringList options{"-quality", "95", "-sample", "1x1", "-outfile", jpeg, ppm};
  if (grey) {
    options.prepend(QStringLiteral("-grayscale"));
  }
  run_program(QStringLiteral("cjpeg"), options);
  return read_bytes(jpeg);
}

// How far that JPEG is from `pixels`: where a lossy picture's own JPEG may
// be as far, below 40 dB (small or noisy pictures).
double jpeg95_rmse(const QImage& pixels) {
  const QImage decoded =
      QImage::fromData(jpeg95(pixels), "JPEG").convertToFormat(QImage::Format_RGB888);
  return compare_images(decoded, pixels).rmse;
}

// The pixels of a picture of the kinds that are decoded, as its decoder
// gives them, at 8 bits, as RGB; `grey` tells whether it gave one sample a
// pixel.
QImage decoded_pixels(const QByteArray& file, bool* grey = nullptr) {
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(file.data()),
                                             size_t(file.size()));
  const decoded_picture picture = decoder_of(bytes)(bytes);
  if (grey != nullptr) {
    *grey = picture.colours == 1;
  }
  QImage image(picture.width, picture.height, QImage::Format_RGB888);
  const size_t sample = picture.sample_size();
  const size_t colours = size_t(picture.colours);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width * 3; ++x) {
      const size_t at =
          ((size_t(y) * picture.width + x / 3) * colours + (colours == 1 ? 0 : x % 3)) * sample;
      const unsigned value =
          sample == 1
              ? picture.colour[at]
              : ((unsigned{picture.colour[at]} << 8 | picture.colour[at + 1]) * 255 + 32767) /
                    65535;
      image.scanLine(y)[x] = static_cast<uchar>(value);
    }
  }
  return image;
}

// No JPEG larger than one of quality 95 with whole chroma of the pixels
// its decoder gives.
void expect_no_larger_than_jpeg95(const std::vector<pdf_image>& images, const QByteArray& file) {
  bool grey = false;
  const QImage pixels = decoded_pixels(file, &grey);
  const qsizetype limit = jpeg95(pixels, grey).size();
  for (const pdf_image& image : images) {
    if (image.filter == "DCTDecode") {
      EXPECT_LE(image.raw.size(), limit)
          << "a JPEG larger than one of quality 95 with whole chroma of its pixels";
    }
  }
}

// No side over 14400 pt, none under 3 pt unless the longer side is already
// at 14400 pt.
void expect_page_sizes(const std::vector<QSizeF>& sizes) {
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double shorter = std::min(sizes[i].width(), sizes[i].height());
    const double longer = std::max(sizes[i].width(), sizes[i].height());
    EXPECT_TRUE(longer <= 14400.0 + 1e-3 && (shorter >= 3.0 - 1e-3 || longer >= 14400.0 - 1e-3))
        << "page " << i + 1 << " is " << sizes[i].width() << " x " << sizes[i].height() << " pt";
  }
}

// The depth of each image of `doc` that is not itself a soft mask, with
// its soft mask's.
std::vector<stored_depth> image_depths(pdf_document* doc) {
  struct image_entry {
    int num = 0;
    stored_depth depth;
    int mask_num = 0;
  };
  std::vector<image_entry> found;
  const int count = mupdf_call([&](fz_context* ctx) { return pdf_xref_len(ctx, doc); });
  for (int num = 1; num < count; ++num) {
    const obj_owner obj(
        mupdf_call([&](fz_context* ctx) { return pdf_load_object(ctx, doc, num); }));
    const bool image = mupdf_call([&](fz_context* ctx) {
      return pdf_is_dict(ctx, obj.get()) &&
             pdf_name_eq(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(Subtype)), PDF_NAME(Image));
    });
    if (!image) {
      continue;
    }
    image_entry entry;
    entry.num = num;
    entry.depth.bits = mupdf_call([&](fz_context* ctx) {
      return pdf_dict_get_int(ctx, obj.get(), PDF_NAME(BitsPerComponent));
    });
    pdf_obj* const mask =
        mupdf_call([&](fz_context* ctx) { return pdf_dict_get(ctx, obj.get(), PDF_NAME(SMask)); });
    if (mask != nullptr) {
      entry.mask_num = mupdf_call([&](fz_context* ctx) { return pdf_to_num(ctx, mask); });
      entry.depth.mask_bits = mupdf_call(
          [&](fz_context* ctx) { return pdf_dict_get_int(ctx, mask, PDF_NAME(BitsPerComponent)); });
    }
    found.push_back(entry);
  }
  std::vector<stored_depth> depths;
  for (const image_entry& entry : found) {
    const bool is_mask = std::any_of(found.begin(), found.end(), [&](const image_entry& other) {
      return other.mask_num == entry.num;
    });
    if (!is_mask) {
      depths.push_back(entry.depth);
    }
  }
  return depths;
}

void expect_depth(pdf_document* doc, const stored_depth& expected) {
  if (expected.bits == 0) {
    return;
  }
  const std::vector<stored_depth> depths = image_depths(doc);
  EXPECT_FALSE(depths.empty()) << "no image in the PDF";
  for (const stored_depth& depth : depths) {
    EXPECT_EQ(depth.bits, expected.bits) << "/BitsPerComponent of an image";
    EXPECT_EQ(depth.mask_bits, expected.mask_bits)
        << "/BitsPerComponent of its soft mask (0: it has none)";
  }
}

void PrintTo(const conformance_case& row, std::ostream* out) { *out << row.name; }

class conformance_test : public ::testing::TestWithParam<conformance_case> {};

TEST_P(conformance_test, every_page_shows_its_file_in_mupdf_and_poppler) {
  const conformance_case& row = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("images"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const fixture f{folder + QLatin1Char('/') + QString::fromUtf8(row.entry), dir.path()};
  const QString output = dir.filePath(QStringLiteral("bound.pdf"));
  row.make(f);
  const QByteArray file = read_bytes(f.entry);
  ASSERT_EQ(row.check(f.entry, file), "") << "the generated file is not what the row names";

  if (row.expected == treatment::refused) {
    const QByteArray earlier("an earlier output");
    write_bytes(output, earlier);
    std::string report = "no failure";
    try {
      bind_folder(folder, output, [](const QString&) {});
    } catch (const std::exception& failure) {
      report = failure.what();
    }
    EXPECT_NE(
        report.find(std::string("entry \"") + QDir::toNativeSeparators(f.entry).toStdString()),
        std::string::npos)
        << report;
    EXPECT_EQ(read_bytes(output), earlier) << "a refused run changed the output file";
    return;
  }
  try {
    bind_folder(folder, output, [](const QString&) {});
  } catch (const std::exception& failure) {
    FAIL() << "the run failed: " << failure.what();
  }

  const pdf_owner pdf = open_pdf_file(output);
  const auto images = pdf_images(pdf.get());
  expect_readable_jpeg_streams(images);
  expect_treatment(images, file, row.expected, f);
  expect_depth(pdf.get(), row.depth);
  if (row.colorspace != nullptr) {
    for (const pdf_image& image : images) {
      EXPECT_EQ(image.colorspace, row.colorspace) << "/ColorSpace of an image";
    }
  }
  const std::vector<QSizeF> sizes = page_sizes(pdf.get());
  expect_page_sizes(sizes);

  const bool cmyk = row.truth == reference::cmyk_decoded || row.truth == reference::cmyk_known;
  std::vector<QImage> expected_pages;
  std::vector<cmyk_page> cmyk_expected;
  if (cmyk) {
    cmyk_expected = cmyk_pages(f, row.truth == reference::cmyk_decoded);
  } else {
    expected_pages = decoded_pages(f, row.truth);
  }
  const std::size_t count = cmyk ? cmyk_expected.size() : expected_pages.size();
  ASSERT_EQ(sizes.size(), count) << "pages in the PDF, images in the file";

  for (std::size_t i = 0; i < count; ++i) {
    const int page = int(i);
    const std::string name = "page " + std::to_string(page + 1);
    QImage for_mupdf;
    QImage for_poppler;
    if (cmyk) {
      const cmyk_page& samples = cmyk_expected[i];
      const QByteArray reference_pdf =
          cmyk_image_pdf(sizes[i], samples.width, samples.height, samples.samples);
      const QString reference_file = f.scratch + QStringLiteral("/cmyk.pdf");
      write_bytes(reference_file, reference_pdf);
      for_mupdf = render_page(open_pdf(reference_pdf).get(), 0, samples.width);
      for_poppler =
          poppler_page(reference_file, 0, QSize(samples.width, samples.height), f.scratch);
    } else {
      for_mupdf = expected_pages[i];
      for_poppler = expected_pages[i];
    }
    tolerance allowed = row.allowed;
    if (row.expected == treatment::jpeg_stored) {
      allowed.rmse = std::max(allowed.rmse, jpeg95_rmse(for_mupdf) + 0.25);
      if (row.depth.mask_bits == 0) {
        expect_no_larger_than_jpeg95(images, file);
      }
    }
    expect_close(render_page(pdf.get(), page, for_mupdf.width()), for_mupdf, allowed,
                 "MuPDF, " + name);
    expect_close(poppler_page(output, page, for_poppler.size(), f.scratch), for_poppler, allowed,
                 "poppler, " + name);
  }
}

INSTANTIATE_TEST_SUITE_P(kinds, conformance_test, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quirefold::testing
