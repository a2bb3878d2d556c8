#include "assembly/kinds/colour_profile.h"

#include "assembly/pdf/pdf_objects.h"

#include <QColorSpace>
#include <QPointF>

#include <cstring>

namespace quirefold {

namespace {

struct primaries {
  int code;
  QPointF red, green, blue, white;
};

const QPointF d65(0.3127, 0.3290);

// The colour primaries of ITU-T H.273 that phones and the web use.
const primaries known_primaries[] = {
    {1, {0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, d65},              // BT.709, sRGB
    {5, {0.640, 0.330}, {0.290, 0.600}, {0.150, 0.060}, d65},              // BT.601 625
    {6, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}, d65},              // BT.601 525
    {9, {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, d65},              // BT.2020
    {11, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}},  // DCI-P3
    {12, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, d65},             // Display P3
};

}  // namespace

QByteArray coded_colour_profile(const coded_colour& coded) {
  // BT.709 primaries (or none stated) with the sRGB curve (or none
  // stated, or the video curves, which screens show as sRGB) are sRGB.
  const int transfer = coded.transfer;
  const bool srgb_curve = transfer == 1 || transfer == 2 || transfer == 6 || transfer == 13 ||
                          transfer == 14 || transfer == 15;
  if ((coded.primaries == 1 || coded.primaries == 2) && srgb_curve) {
    return {};
  }
  const primaries* chosen = nullptr;
  for (const primaries& known : known_primaries) {
    if (known.code == (coded.primaries == 2 ? 1 : coded.primaries)) {
      chosen = &known;
    }
  }
  if (chosen == nullptr) {
    return {};
  }
  QColorSpace space;
  if (transfer == 8) {
    space = QColorSpace(chosen->white, chosen->red, chosen->green, chosen->blue,
                        QColorSpace::TransferFunction::Linear);
  } else if (transfer == 4 || transfer == 5) {
    space = QColorSpace(chosen->white, chosen->red, chosen->green, chosen->blue,
                        QColorSpace::TransferFunction::Gamma, transfer == 4 ? 2.2f : 2.8f);
  } else {
    // The sRGB curve also where the file gives one with no ICC form here
    // (PQ, HLG): its primaries at least are kept.
    space = QColorSpace(chosen->white, chosen->red, chosen->green, chosen->blue,
                        QColorSpace::TransferFunction::SRgb);
  }
  return space.isValid() ? space.iccProfile() : QByteArray();
}

void attach_profile(pdf_document* doc, const QByteArray& icc, int colours) {
  // The data colour space of the profile's header, bytes 16 to 19.
  if (icc.size() < 132) {
    return;
  }
  const char* const expected = colours == 1 ? "GRAY" : "RGB ";
  if (std::memcmp(icc.constData() + 16, expected, 4) != 0) {
    return;
  }
  pdf_obj* const kids = pdf::top_pages(doc);
  pdf_obj* const page = pdf::at(kids, pdf::length(kids) - 1);
  pdf_obj* const images = pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject));
  buffer_owner data(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(icc.data()),
                                          static_cast<size_t>(icc.size()));
  }));
  const obj_owner info = pdf::new_dict(doc);
  mupdf_call([&](fz_context* ctx) {
    pdf_dict_put_int(ctx, info.get(), PDF_NAME(N), colours);
    pdf_dict_put(ctx, info.get(), PDF_NAME(Alternate),
                 colours == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB));
  });
  const obj_owner profile(mupdf_call(
      [&](fz_context* ctx) { return pdf_add_stream(ctx, doc, data.get(), info.get(), 0); }));
  const obj_owner space = pdf::new_array(doc);
  pdf::push(space.get(), PDF_NAME(ICCBased));
  pdf::push(space.get(), profile.get());
  for (int i = 0; i < pdf::entries(images); ++i) {
    pdf_obj* const image = pdf::value_at(images, i);
    // One drawn before with the same pixels is shared, and has it already.
    if (pdf::is_name(pdf::get(image, PDF_NAME(ColorSpace)),
                     colours == 1 ? PDF_NAME(DeviceGray) : PDF_NAME(DeviceRGB))) {
      pdf::put(image, PDF_NAME(ColorSpace), space.get());
    }
  }
}

}  // namespace quirefold
