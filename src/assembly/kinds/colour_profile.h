#pragma once

// The colour profile a decoded picture's image carries in the PDF
// (ICCBased), written as PDF objects: this build of MuPDF may have no
// colour management, and a PDF reader applies the profile itself.

#include "assembly/pdf/mupdf_layer.h"
#include "assembly/readers/decoded_picture.h"

#include <QByteArray>

namespace quirefold {

// The profile for colour stated by code points; empty where they say sRGB
// (which the device colour spaces are) or are not known.
QByteArray coded_colour_profile(const coded_colour& coded);

// Gives the images of `doc`'s last page, which has only pictures of
// `colours` components, the colour space of `icc`: a decoded picture's own
// profile, which fits them (picture_profile.h), or that of its coded
// colour, left out where its colour space does not match them.
void attach_profile(pdf_document* doc, const QByteArray& icc, int colours);

}  // namespace quirefold
