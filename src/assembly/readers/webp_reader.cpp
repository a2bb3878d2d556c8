/*
 * Turns a WebP file into colour samples, optional alpha, ICC profile, orientation and resolution.
 * The demuxer parses the container first, giving the canvas size and metadata, then the first
 * frame's features choose the route. A still picture without alpha is decoded straight into RGB;
 * one with alpha, or an animation's first canvas, goes through an RGBA buffer that is then split.
 * Every libwebp failure ends in fail_status, which does not return.
 */
#include "assembly/readers/webp_reader.h"

#include "assembly/base/failure.h"
#include "assembly/readers/exif_orientation.h"
#include "assembly/readers/exif_resolution.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quirefold {

namespace {

[[noreturn]] void fail_status(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
      fail(QCoreApplication::translate("picture", "truncated: the picture data ends early"));
    case VP8_STATUS_OUT_OF_MEMORY:
      fail(QCoreApplication::translate("picture", "there is not enough memory to decode it"));
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      fail(QCoreApplication::translate("picture", "libwebp cannot decode a feature it uses"));
    default:
      fail(QCoreApplication::translate("picture", "libwebp finds its data damaged"));
  }
}

// Decodes the still picture `file` into `out` (`mode`: MODE_RGB or
// MODE_RGBA, rows unpadded) as dwebp does: halved chroma upsampled
// smoothly ("fancy"), without dithering, on this thread.
void decode_into(std::span<const unsigned char> file, WEBP_CSP_MODE mode, int width,
                 std::vector<unsigned char>& out) {
  // `out` must already hold width * height * 3 or 4 bytes, since libwebp writes into it and cannot
  // grow it. The stride is in bytes: a width of 5 gives 15 for MODE_RGB and 20 for MODE_RGBA.
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    fail_status(VP8_STATUS_INVALID_PARAM);
  }
  config.options.no_fancy_upsampling = 0;
  config.options.use_threads = 0;
  config.output.colorspace = mode;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = out.data();
  config.output.u.RGBA.stride = width * (mode == MODE_RGB ? 3 : 4);
  config.output.u.RGBA.size = out.size();
  const VP8StatusCode status = WebPDecode(file.data(), file.size(), &config);
  // Leaves `out` alone, as is_external_memory marks it as the caller's; it runs before the status
  // check so that a failed decode passes through it too.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) {
    fail_status(status);
  }
}

struct demux_deleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct animation_deleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Finds the first chunk of that name (libwebp counts from 1), or gives an empty span. The bytes
// lie in the file's own memory, so they outlast the iterator but not the file.
std::span<const unsigned char> chunk(WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator iterator;
  if (!WebPDemuxGetChunk(demux, fourcc, 1, &iterator)) {
    return {};
  }
  const std::span<const unsigned char> bytes(iterator.chunk.bytes, iterator.chunk.size);
  WebPDemuxReleaseChunkIterator(&iterator);
  return bytes;
}

// The first frame drawn on the animation's canvas, as players show it.
std::vector<unsigned char> first_frame(const WebPData& data) {
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const std::unique_ptr<WebPAnimDecoder, animation_deleter> decoder(
      WebPAnimDecoderNew(&data, &options));
  WebPAnimInfo info;
  uint8_t* pixels = nullptr;
  int timestamp = 0;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) ||
      !WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) {
    fail_status(VP8_STATUS_BITSTREAM_ERROR);
  }
  // Widened before multiplying: a canvas of 40000 by 40000 needs 6.4e9 bytes, more than 32 bits
  // hold. The pixels belong to the decoder, so they are copied out before it is deleted on return.
  const size_t size = size_t{info.canvas_width} * info.canvas_height * 4;
  return {pixels, pixels + size};
}

}  // namespace

bool is_webp(std::span<const unsigned char> file) {
  // The length test comes first to keep both comparisons in bounds; bytes 4 to 7, the RIFF size,
  // are not looked at.
  return file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
         std::memcmp(file.data() + 8, "WEBP", 4) == 0;
}

decoded_picture decode_webp(std::span<const unsigned char> file) {
  const WebPData data{file.data(), file.size()};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  // The partial demuxer reports how far it got, which lets a file that ends early be told from a
  // damaged one.
  const std::unique_ptr<WebPDemuxer, demux_deleter> demux(WebPDemuxPartial(&data, &state));
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR) {
    fail_status(VP8_STATUS_BITSTREAM_ERROR);
  }
  if (state != WEBP_DEMUX_DONE) {
    fail_status(VP8_STATUS_NOT_ENOUGH_DATA);
  }
  decoded_picture picture;
  picture.width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  picture.height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  const std::span<const unsigned char> icc = chunk(demux.get(), "ICCP");
  picture.icc.assign(icc.begin(), icc.end());
  const std::span<const unsigned char> exif = chunk(demux.get(), "EXIF");
  picture.orientation = exif_orientation(exif);
  const exif_resolution resolution = read_exif_resolution(exif);
  picture.xres = resolution.x;
  picture.yres = resolution.y;

  WebPIterator frame;
  // Frames count from 1; 0 would ask libwebp for the last one.
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) {
    fail_status(VP8_STATUS_BITSTREAM_ERROR);
  }
  WebPBitstreamFeatures features;
  const VP8StatusCode status =
      WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
  // Released before the status is checked, because fail_status would skip it; `features` is a copy
  // and stays usable.
  WebPDemuxReleaseIterator(&frame);
  if (status != VP8_STATUS_OK) {
    fail_status(status);
  }
  picture.lossless = features.format == 2;

  const bool animated = (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0;
  // A lossy picture without alpha is decoded straight into its samples,
  // and takes a third of what other pictures do (4.2 bytes a pixel by
  // heaptrack on a photo of 4 megapixels; 8 to 10 with alpha or lossless).
  const bool plain = !animated && !features.has_alpha && !picture.lossless;
  // Stands before any sample buffer is sized from the file's dimensions. A lossless picture
  // without alpha counts as 12 here, though it too takes the direct route below.
  check_picture_size(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
                     plain ? 6 : 12);
  const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  if (!animated && !features.has_alpha) {
    // Straight into the colour samples: a second buffer of the picture's
    // size costs as much again in fresh pages as the decoding.
    picture.colour.resize(pixels * 3);
    decode_into(file, MODE_RGB, picture.width, picture.colour);
    return picture;
  }
  std::vector<unsigned char> rgba;
  // Animations come here whatever has_alpha says: it describes the first frame alone, which may
  // cover only part of the canvas.
  if (animated) {
    rgba = first_frame(data);
  } else {
    rgba.resize(pixels * 4);
    decode_into(file, MODE_RGBA, picture.width, rgba);
  }
  picture.colour.resize(pixels * 3);
  bool opaque = true;
  for (size_t i = 0; i < pixels; ++i) {
    // Pixel 2, for example, copies rgba bytes 8 to 10 to colour bytes 6 to 8, and its alpha is
    // byte 11.
    std::memcpy(&picture.colour[i * 3], &rgba[i * 4], 3);
    opaque = opaque && rgba[i * 4 + 3] == 255;
  }
  // Alpha stays empty when every pixel is 255, so an opaque picture carries no mask even if its
  // file declares alpha.
  if (!opaque) {
    picture.alpha.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
      picture.alpha[i] = rgba[i * 4 + 3];
    }
  }
  return picture;
}

}  // namespace quirefold
