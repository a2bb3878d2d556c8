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
// chroma halved both ways (libjpeg's default) or kept whole; `compact`:
// progressive, its Huffman tables made for it, else baseline with the
// usual ones (the same pixels, quicker).
std::vector<unsigned char> encode_jpeg(std::span<const unsigned char> samples, int width,
                                       int height, int colours, int quality, bool halved_chroma,
                                       bool compact = true);

// The PSNR of `jpeg` decoded against `samples`, in dB (infinite where they
// are the same); throws where libjpeg cannot decode it.
double jpeg_psnr(std::span<const unsigned char> jpeg, std::span<const unsigned char> samples,
                 int width, int height, int colours);

// The qualities a lossily coded picture's JPEG is tried at, lowest first.
inline constexpr int faithful_qualities[] = {80, 85, 90, 95};

// The JPEG a lossily coded picture is stored as: the smallest that keeps
// faithful_psnr, with chroma halved where that keeps it, else whole, at
// the lowest of faithful_qualities that does; never larger than the one of
// quality 95 with whole chroma, which it is where none smaller keeps the
// fidelity (noisy or tiny pictures).
std::vector<unsigned char> faithful_jpeg(std::span<const unsigned char> samples, int width,
                                         int height, int colours);

}  // namespace quirefold
