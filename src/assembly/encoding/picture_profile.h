#pragma once

// Whether a decoded picture's colour profile can go into the PDF with its
// samples as they are stored (an ICCBased colour space), must be applied
// to them here instead, or tells nothing of them. Decided once, with
// Little CMS, for every kind that is decoded here.

#include "assembly/readers/decoded_picture.h"

namespace quirefold {

enum class profile_fit {
  none,     // it has no profile
  travels,  // kept: a PDF reader applies it to the samples as stored
  applied,  // the samples were converted with it to sRGB, and it went
  dropped,  // unreadable, or it cannot describe these samples: it went
};

// Decides for `picture`'s profile and does it, in place: applied, the
// samples become sRGB (three a pixel) and the profile goes.
profile_fit fit_profile(decoded_picture& picture);

}  // namespace quirefold
