// A decoded picture's colour profile through whole runs: profiles made
// here with Little CMS, each put into a lossless WebP by webpmux, and a row
// saying whether the profile goes into the PDF, is applied to the pixels
// or is dropped. Poppler, which applies profiles, must show the picture as
// Little CMS shows it with the profile applied; MuPDF, which here does
// not, the samples that the row says are stored.

#include "assembly/encoding/picture_profile.h"
#include "assembly/readers/picture_decoders.h"
#include "conformance_fixtures.h"
#include "support.h"

#include <lcms2.h>
#include <webp/encode.h>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quirefold::testing {
namespace {

constexpr int width = 24;
constexpr int height = 16;

// ---- Profiles

QByteArray saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  QByteArray bytes(qsizetype(size), '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Adobe RGB's primaries with a gamma of 1.8: far enough from sRGB that a
// profile not applied shows.
cmsHPROFILE wide_rgb() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  return profile;
}

cmsHPROFILE grey_gamma() {
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.5);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
  cmsFreeToneCurve(gamma);
  return profile;
}

cmsHPROFILE with_version(cmsHPROFILE profile, cmsUInt32Number version) {
  cmsSetEncodedICCversion(profile, version);
  return profile;
}

// The header's PCS illuminant (bytes 68 to 79) made D65, as some cameras
// write it: nonconforming to libpng, which Little CMS reads all the same.
QByteArray d65_illuminant(QByteArray icc) {
  const auto s15 = [](double value) {
    const auto fixed = static_cast<quint32>(value * 65536.0 + 0.5);
    const char bytes[] = {char(fixed >> 24), char(fixed >> 16 & 0xff), char(fixed >> 8 & 0xff),
                          char(fixed & 0xff)};
    return QByteArray(bytes, 4);
  };
  icc.replace(68, 12, s15(0.9505) + s15(1.0) + s15(1.0891));
  return icc;
}

QByteArray device_link() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE wide = wide_rgb();
  cmsHTRANSFORM transform =
      cmsCreateTransform(srgb, TYPE_RGB_8, wide, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE link = cmsTransform2DeviceLink(transform, 4.3, 0);
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  cmsCloseProfile(wide);
  return saved(link);
}

// ---- Pictures

// The pattern as RGB samples, or made grey, three equal samples a pixel
// as WebP decodes grey.
std::vector<unsigned char> samples(bool grey) {
  const QImage pattern = test_pattern(width, height, QImage::Format_RGB888);
  const QImage image = grey ? pattern.convertToFormat(QImage::Format_Grayscale8)
                                  .convertToFormat(QImage::Format_RGB888)
                            : pattern;
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    std::memcpy(&rgb[size_t(y) * width * 3], image.constScanLine(y), size_t(width) * 3);
  }
  return rgb;
}

QImage image_of(const std::vector<unsigned char>& rgb) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.scanLine(y), &rgb[size_t(y) * width * 3], size_t(width) * 3);
  }
  return image;
}

// `rgb` as `icc` says they look, in sRGB as Little CMS makes it: grey
// profiles read one of each three samples.
std::vector<unsigned char> applied(const std::vector<unsigned char>& rgb, const QByteArray& icc) {
  cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  const bool grey = cmsGetColorSpace(profile) == cmsSigGrayData;
  cmsHTRANSFORM transform =
      cmsCreateTransform(profile, grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb, TYPE_RGB_8,
                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_BLACKPOINTCOMPENSATION);
  std::vector<unsigned char> in = rgb;
  if (grey) {
    for (size_t i = 0; i < in.size() / 3; ++i) {
      in[i] = rgb[i * 3];
    }
  }
  std::vector<unsigned char> out(rgb.size());
  cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(width * height));
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  cmsCloseProfile(profile);
  return out;
}

// A lossless WebP of `rgb` with `icc` as its profile, written to `path`.
void write_webp(const std::vector<unsigned char>& rgb, const QByteArray& icc, const QString& path,
                const QString& scratch) {
  uint8_t* out = nullptr;
  const size_t size = WebPEncodeLosslessRGB(rgb.data(), width, height, width * 3, &out);
  write_bytes(scratch + QStringLiteral("/plain.webp"),
              QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)));
  WebPFree(out);
  write_bytes(scratch + QStringLiteral("/profile.icc"), icc);
  run_program(QStringLiteral("webpmux"), {"-set", "icc", scratch + QStringLiteral("/profile.icc"),
                                          scratch + QStringLiteral("/plain.webp"), "-o", path});
}

// ---- The table

struct profile_case {
  const char* name;
  std::function<QByteArray()> icc;
  bool grey;  // the picture's pixels are grey
  profile_fit fit;
  const char* colorspace;  // of the image in the PDF
  tolerance poppler;       // of poppler's page from the picture with its profile applied
  tolerance mupdf;         // of MuPDF's page from the samples stored
};

std::vector<profile_case> cases() {
  using f = profile_fit;
  const tolerance exact{0, 0.0};
  // Poppler's own transform (its sRGB, unoptimised) against ours.
  const tolerance managed{2, 0.5};
  const auto wide = [] { return saved(wide_rgb()); };
  // clang-format off
  return {
      {"srgb", [] { return saved(cmsCreate_sRGBProfile()); }, false, f::travels, "ICCBased",
       managed, exact},
      {"wide_gamut", wide, false, f::travels, "ICCBased", managed, exact},
      {"wide_gamut_version_2", [] { return saved(with_version(wide_rgb(), 0x02100000)); }, false,
       f::travels, "ICCBased", managed, exact},
      {"pcs_illuminant_d65", [=] { return d65_illuminant(wide()); }, false, f::travels,
       "ICCBased", managed, exact},
      {"grey_on_grey", [] { return saved(grey_gamma()); }, true, f::travels, "ICCBased",
       managed, exact},
      {"wide_gamut_version_5", [] { return saved(with_version(wide_rgb(), 0x05000000)); }, false,
       f::applied, "DeviceRGB", exact, exact},
      {"grey_version_5_on_grey", [] { return saved(with_version(grey_gamma(), 0x05000000)); },
       true, f::applied, "DeviceGray", exact, exact},
      {"rgb_on_grey", wide, true, f::applied, "DeviceGray", exact, exact},
      {"grey_on_colour", [] { return saved(grey_gamma()); }, false, f::dropped, "DeviceRGB",
       exact, exact},
      {"device_link", device_link, false, f::dropped, "DeviceRGB", exact, exact},
      {"abstract", [] { return saved(cmsCreateBCHSWabstractProfile(9, 0, 1.3, 0, 30, 5000, 5000)); },
       false, f::dropped, "DeviceRGB", exact, exact},
      {"truncated", [=] { return wide().left(wide().size() / 2); }, false, f::dropped,
       "DeviceRGB", exact, exact},
      {"not_a_profile", [] { return QByteArray(300, 'x'); }, false, f::dropped, "DeviceRGB",
       exact, exact},
  };
  // clang-format on
}

void PrintTo(const profile_case& row, std::ostream* out) { *out << row.name; }

class colour_profile_test : public ::testing::TestWithParam<profile_case> {};

TEST_P(colour_profile_test, the_page_shows_the_picture_as_its_profile_says) {
  const profile_case& row = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("pictures"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString entry = folder + QStringLiteral("/1.webp");
  const QByteArray icc = row.icc();
  const std::vector<unsigned char> rgb = samples(row.grey);
  write_webp(rgb, icc, entry, dir.path());
  const QByteArray file = read_bytes(entry);
  ASSERT_TRUE(file.mid(12, 4) == "VP8X" && file.contains("ICCP"))
      << "not an extended WebP with a profile";

  // The decision, on the picture as decoded.
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(file.data()),
                                             size_t(file.size()));
  decoded_picture picture = decoder_of(bytes)(bytes);
  ASSERT_EQ(picture.icc.size(), size_t(icc.size()));
  if (row.grey) {
    // As the picture is stored, one sample a pixel.
    std::vector<unsigned char> grey(picture.colour.size() / 3);
    for (size_t i = 0; i < grey.size(); ++i) {
      grey[i] = picture.colour[i * 3];
    }
    picture.colour = std::move(grey);
    picture.colours = 1;
  }
  EXPECT_EQ(fit_profile(picture), row.fit);

  const QString output = dir.filePath(QStringLiteral("bound.pdf"));
  bind_folder(folder, output, [](const QString&) {});
  const pdf_owner pdf = open_pdf_file(output);
  const std::vector<pdf_image> images = pdf_images(pdf.get());
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].colorspace, row.colorspace);
  EXPECT_EQ(images[0].filter, "FlateDecode");

  const QImage shown = image_of(row.fit == profile_fit::dropped ? rgb : applied(rgb, icc));
  const QImage stored = image_of(row.fit == profile_fit::applied ? applied(rgb, icc) : rgb);
  expect_close(render_page(pdf.get(), 0, width), stored, row.mupdf, "MuPDF");
  expect_close(poppler_page(output, 0, QSize(width, height), dir.path()), shown, row.poppler,
               "poppler");
}

INSTANTIATE_TEST_SUITE_P(webp, colour_profile_test, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// 16-bit samples (big-endian, as decoders give them here), grey and RGB,
// come out as Little CMS converts the same values in the machine's order.
TEST(picture_profile, sixteen_bit_samples_are_converted_as_little_cms_converts_them) {
  const QByteArray icc = saved(with_version(wide_rgb(), 0x05000000));
  for (const int colours : {1, 3}) {
    decoded_picture picture;
    picture.width = 7;
    picture.height = 3;
    picture.colours = colours;
    picture.depth = 16;
    picture.icc.assign(icc.begin(), icc.end());
    const size_t count = size_t(picture.width) * picture.height;
    std::vector<std::uint16_t> rgb(count * 3);
    for (size_t i = 0; i < count * size_t(colours); ++i) {
      const auto value = static_cast<std::uint16_t>(i * 2731 + 17);
      picture.colour.push_back(static_cast<unsigned char>(value >> 8));
      picture.colour.push_back(static_cast<unsigned char>(value & 0xff));
      for (int copy = 0; copy < (colours == 1 ? 3 : 1); ++copy) {
        rgb[colours == 1 ? i * 3 + size_t(copy) : i] = value;
      }
    }
    EXPECT_EQ(fit_profile(picture), profile_fit::applied) << colours;
    ASSERT_EQ(picture.colours, 3) << colours;
    ASSERT_TRUE(picture.icc.empty()) << colours;

    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(profile, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::vector<std::uint16_t> expected(count * 3);
    cmsDoTransform(transform, rgb.data(), expected.data(), cmsUInt32Number(count));
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(profile);
    ASSERT_EQ(picture.colour.size(), count * 6) << colours;
    for (size_t i = 0; i < count * 3; ++i) {
      const unsigned got = unsigned{picture.colour[2 * i]} << 8 | picture.colour[2 * i + 1];
      ASSERT_EQ(got, expected[i]) << colours << " colours, sample " << i;
    }
  }
}

}  // namespace
}  // namespace quirefold::testing
