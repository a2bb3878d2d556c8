#pragma once

// JPEGs of decoded pixels, and how faithful they are, with libjpeg: the
// library PDF readers (MuPDF, poppler) decode them with, so that a
// picture's fidelity is measured here as readers will show it.

#include <span>
#include <vector>

namespace quirefold {

// The fidelity a JPEG of a lossily coded picture keeps: 40 dB PSNR, which
// the eye does not tell from the picture.
inline constexpr double faithful_psnr = 40.0;

// A JPEG of 8-bit samples (`colours` of 1 or 3 a pixel) at `quality`, its
// chroma halved both ways (libjpeg's default) or kept whole, with the
// usual Huffman tables.
std::vector<unsigned char> encode_jpeg(std::span<const unsigned char> samples, int width,
                                       int height, int colours, int quality, bool halved_chroma);

// The PSNR of `jpeg` decoded against `samples`, in dB (infinite where they
// are the same); throws where libjpeg cannot decode it.
double jpeg_psnr(std::span<const unsigned char> jpeg, std::span<const unsigned char> samples,
                 int width, int height, int colours);

// The JPEG a lossily coded picture is stored as: the one of quality 95 of
// its samples (libjpeg's defaults) where it keeps faithful_psnr; else the
// one with the chroma kept whole at the first of quality 90, 93 or 95 that
// keeps it, where that is no larger; else, for the picture (noisy, tiny)
// that keeps it in no JPEG that small, that one of quality 95.
std::vector<unsigned char> faithful_jpeg(std::span<const unsigned char> samples, int width,
                                         int height, int colours);

}  // namespace quirefold
