#include "assembly/encoding/picture_profile.h"

#include <lcms2.h>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace quirefold {

namespace {

// One context a call: pictures are stored on many threads at once.
struct context_close {
  void operator()(cmsContext ctx) const { cmsDeleteContext(ctx); }
};
struct profile_close {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct transform_close {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using context_owner = std::unique_ptr<_cmsContext_struct, context_close>;
using profile_owner = std::unique_ptr<void, profile_close>;
using transform_owner = std::unique_ptr<void, transform_close>;

// Our 16-bit samples are big-endian.
cmsUInt32Number sample_format(int colours, size_t sample_size) {
  constexpr bool swapped = std::endian::native == std::endian::little;
  if (sample_size == 1) {
    return colours == 1 ? TYPE_GRAY_8 : TYPE_RGB_8;
  }
  if (colours == 1) {
    return swapped ? TYPE_GRAY_16_SE : TYPE_GRAY_16;
  }
  return swapped ? TYPE_RGB_16_SE : TYPE_RGB_16;
}

// The classes that say what colour a device's samples are: the others
// (device links, abstract and named-colour profiles) cannot be ICCBased
// spaces, nor tell what colours the samples are.
bool describes_samples(cmsProfileClassSignature device_class) {
  return device_class == cmsSigInputClass || device_class == cmsSigDisplayClass ||
         device_class == cmsSigOutputClass || device_class == cmsSigColorSpaceClass;
}

// The versions PDF 1.7 names (ICC.1:2004-10 and those before it); Little
// CMS opens 5.0 too, which readers need not.
bool readers_take(cmsHPROFILE profile) {
  const cmsUInt32Number major = cmsGetEncodedICCversion(profile) >> 24;
  return major >= 2 && major <= 4;
}

// `picture`'s samples converted in place by `transform`, which takes
// `in_colours` a pixel: grey samples are made RGB row by row from the
// last, each first copied out (and spread to RGB for an RGB profile), so
// that no second picture is held: at most four times its grey samples at
// once, less than its decoding took.
void convert(decoded_picture& picture, cmsHTRANSFORM transform, int in_colours) {
  const auto width = static_cast<size_t>(picture.width);
  const auto height = static_cast<size_t>(picture.height);
  const size_t sample = picture.sample_size();
  const size_t rgb_row = width * 3 * sample;
  if (picture.colours == 3) {
    for (size_t y = 0; y < height; ++y) {
      unsigned char* row = picture.colour.data() + y * rgb_row;
      cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(width));
    }
    return;
  }
  const size_t grey_row = width * sample;
  const auto copies = static_cast<size_t>(in_colours);
  picture.colour.resize(height * rgb_row);
  std::vector<unsigned char> row(grey_row * copies);
  for (size_t y = height; y-- > 0;) {
    const unsigned char* grey = picture.colour.data() + y * grey_row;
    for (size_t x = 0; x < width; ++x) {
      for (size_t c = 0; c < copies; ++c) {
        std::memcpy(&row[(x * copies + c) * sample], grey + x * sample, sample);
      }
    }
    cmsDoTransform(transform, row.data(), picture.colour.data() + y * rgb_row,
                   static_cast<cmsUInt32Number>(width));
  }
  picture.colours = 3;
}

}  // namespace

profile_fit fit_profile(decoded_picture& picture) {
  if (picture.icc.empty()) {
    return profile_fit::none;
  }
  const context_owner ctx(cmsCreateContext(nullptr, nullptr));
  const profile_owner profile(
      ctx ? cmsOpenProfileFromMemTHR(ctx.get(), picture.icc.data(),
                                     static_cast<cmsUInt32Number>(picture.icc.size()))
          : nullptr);
  const cmsColorSpaceSignature space = profile ? cmsGetColorSpace(profile.get()) : cmsSigXYZData;
  // A grey profile cannot apply to samples of colour: grey pictures that
  // are decoded to RGB were made grey before.
  if (!profile || !describes_samples(cmsGetDeviceClass(profile.get())) ||
      !(space == cmsSigRgbData || (space == cmsSigGrayData && picture.colours == 1))) {
    picture.icc.clear();
    return profile_fit::dropped;
  }
  // Whether it applies is known only from a transform: Little CMS reads
  // the tags it needs (a cut profile loses them) when making one.
  const profile_owner srgb(cmsCreate_sRGBProfileTHR(ctx.get()));
  const int in_colours = space == cmsSigGrayData ? 1 : 3;
  // Relative colorimetric, as PDF's default intent, with black point
  // compensation, as poppler draws ICCBased spaces: a picture converted
  // here looks as it would with its profile in the PDF.
  const transform_owner transform(
      srgb ? cmsCreateTransformTHR(ctx.get(), profile.get(),
                                   sample_format(in_colours, picture.sample_size()), srgb.get(),
                                   sample_format(3, picture.sample_size()),
                                   INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION)
           : nullptr);
  if (!transform) {
    picture.icc.clear();
    return profile_fit::dropped;
  }
  if (in_colours == picture.colours && readers_take(profile.get())) {
    return profile_fit::travels;
  }
  convert(picture, transform.get(), in_colours);
  picture.icc.clear();
  picture.coded = {};
  return profile_fit::applied;
}

}  // namespace quirefold
