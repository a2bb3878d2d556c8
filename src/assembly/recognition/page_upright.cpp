#include "assembly/recognition/page_upright.h"

#include "assembly/base/interruption.h"
#include "assembly/encoding/jpeg_encoding.h"
#include "assembly/kinds/decoded_pixels.h"
#include "assembly/kinds/entry_conversion.h"
#include "assembly/kinds/image_page.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/readers/picture_resampling.h"
#include "assembly/recognition/recognition_memory.h"
#include "platform/single_threaded_recognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace quirefold {

namespace {

// The short side a picture is looked at with, in pixels: an A4 page at
// 150 dpi, which reads as well as 300 at a quarter of the work.
constexpr int looked_at_side = 1240;

// The decoded pictures waiting for a worker or being drawn again hold at
// most this much, beyond the oldest: a few A4 pages in colour at 300 dpi.
constexpr std::uint64_t pictures_budget = std::uint64_t{256} << 20;

// Straightening alone needs no Tesseract engine: this many pages at once.
constexpr unsigned most_straightened = 4;

// The share of the engines' budget (recognition_memory.h) the readers of
// a page's turn take: all of it, or beside a text layer's recognizers,
// which take five times as long a page, the one that keeps ahead of them.
std::uint64_t turn_readers_budget(const upright_options& options) {
  return options.text_recognised ? turn_reader_memory : recognition_budget;
}

constexpr int full_turn = 360;

// A picture page's one picture, by its reference in the page's resources.
pdf_obj* page_picture(pdf_document* doc, int page_index) {
  pdf_obj* const page =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, page_index); });
  pdf_obj* const objects = pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject));
  pdf_obj* found = nullptr;
  for (int i = 0, count = pdf::entries(objects); i < count; ++i) {
    pdf_obj* const object = pdf::value_at(objects, i);
    if (!pdf::is_name(pdf::get(object, PDF_NAME(Subtype)), PDF_NAME(Image)) || found != nullptr) {
      return nullptr;
    }
    found = object;
  }
  // A picture masked by a key or a stencil, or that is one, is left as it
  // is; one with a soft mask is turned (take_picture).
  if (found == nullptr || pdf::get(found, PDF_NAME(Mask)) != nullptr ||
      mupdf_call([&](fz_context* ctx) {
        return pdf_dict_get_bool(ctx, found, PDF_NAME(ImageMask));
      }) != 0) {
    return nullptr;
  }
  return found;
}

// How a page shows its picture's pixels: each centred pixel (u, v) at
// (across_u * u + across_v * v, down_u * u + down_v * v), a whole turn or
// mirroring as the picture's file asks (EXIF), or none.
struct shown_turn {
  int across_u = 1;
  int across_v = 0;
  int down_u = 0;
  int down_v = 1;

  bool quarter() const { return across_u == 0; }
  bool mirrored() const { return across_u * down_v - across_v * down_u < 0; }
};

// A device that notes where the page draws its image, and nothing else.
struct placement_probe {
  fz_device super;
  fz_matrix placement;
  int images;
};

void note_placement(fz_context* /*ctx*/, fz_device* device, fz_image* /*image*/, fz_matrix ctm,
                    float /*alpha*/, fz_color_params /*params*/) {
  auto* const probe = reinterpret_cast<placement_probe*>(device);
  probe->placement = ctm;
  ++probe->images;
}

int sign_of(float value) {
  constexpr float none = 1e-6f;
  return value > none ? 1 : value < -none ? -1 : 0;
}

// Where page `page_index` of `doc` draws an image (the unit square onto the
// page, y down from its top), and how many it draws.
struct drawn_images {
  fz_matrix placement = fz_identity;
  int count = 0;
};

drawn_images probe_images(pdf_document* doc, int page_index) {
  const page_owner page(mupdf_call([&](fz_context* ctx) {
    return reinterpret_cast<fz_page*>(pdf_load_page(ctx, doc, page_index));
  }));
  const device_owner device(mupdf_call([](fz_context* ctx) {
    fz_device* const made = fz_new_device_of_size(ctx, sizeof(placement_probe));
    made->fill_image = note_placement;
    return made;
  }));
  auto* const probe = reinterpret_cast<placement_probe*>(device.get());
  probe->images = 0;
  mupdf_call([&](fz_context* ctx) {
    fz_run_page(ctx, page.get(), device.get(), fz_identity, nullptr);
    fz_close_device(ctx, device.get());
  });
  return {probe->placement, probe->images};
}

// How page `page_index` of `doc` shows its one image; none where it draws
// it other than once, turned by whole quarters.
std::optional<shown_turn> shown_placement(pdf_document* doc, int page_index) {
  const drawn_images drawn = probe_images(doc, page_index);
  const fz_matrix& m = drawn.placement;
  const shown_turn turn{sign_of(m.a), sign_of(m.c), sign_of(m.b), sign_of(m.d)};
  const bool whole = (turn.across_u != 0) != (turn.across_v != 0) &&
                     (turn.down_u != 0) != (turn.down_v != 0) &&
                     (turn.across_u != 0) == (turn.down_v != 0);
  if (drawn.count != 1 || !whole) {
    return std::nullopt;
  }
  return turn;
}

// `picture` as its page shows it.
grey_picture as_shown(const grey_picture& picture, shown_turn turn) {
  grey_picture shown;
  shown.resolution = picture.resolution;
  shown.width = turn.quarter() ? picture.height : picture.width;
  shown.height = turn.quarter() ? picture.width : picture.height;
  shown.pixels.resize(picture.pixels.size());
  // In doubled coordinates, so that every centre is a whole number.
  for (int y = 0; y < picture.height; ++y) {
    const int v = 2 * y + 1 - picture.height;
    for (int x = 0; x < picture.width; ++x) {
      const int u = 2 * x + 1 - picture.width;
      const int to_x = (turn.across_u * u + turn.across_v * v + shown.width - 1) / 2;
      const int to_y = (turn.down_u * u + turn.down_v * v + shown.height - 1) / 2;
      shown.pixels[static_cast<size_t>(to_y) * static_cast<size_t>(shown.width) +
                   static_cast<size_t>(to_x)] =
          picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                         static_cast<size_t>(x)];
    }
  }
  return shown;
}

// The dots per inch page `page_index` draws its picture of `width` ×
// `height` pixels at: a PDF's image states none of its own.
int drawn_resolution(pdf_document* doc, int page_index, int width, int height) {
  pdf_obj* const page =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, page_index); });
  const fz_rect box = mupdf_call([&](fz_context* ctx) {
    return pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
  });
  const float points = std::max(box.x1 - box.x0, box.y1 - box.y0);
  return points > 0 ? static_cast<int>(std::lround(std::max(width, height) / points * 72)) : 0;
}

// `colour` of `channels` a pixel seen through `alpha` on white paper, as
// readers show it.
std::vector<unsigned char> on_paper(const std::vector<unsigned char>& colour,
                                    const std::vector<unsigned char>& alpha, int channels) {
  const auto step = static_cast<size_t>(channels);
  const int paper = channels == 4 ? 0 : 0xff;  // no ink in CMYK
  std::vector<unsigned char> shown(colour.size());
  for (size_t i = 0; i < alpha.size(); ++i) {
    const int a = alpha[i];
    for (size_t k = 0; k < step; ++k) {
      const int c = colour[i * step + k];
      shown[i * step + k] = static_cast<unsigned char>((c * a + paper * (255 - a) + 127) / 255);
    }
  }
  return shown;
}

// A picture's grey, as it is looked at: the short side looked_at_side at
// most, its resolution scaled with it.
grey_picture looked_at(const std::vector<unsigned char>& colour, pixel_size size, int channels,
                       int resolution) {
  std::vector<unsigned char> grey(static_cast<size_t>(size.width) *
                                  static_cast<size_t>(size.height));
  const auto step = static_cast<size_t>(channels);
  for (size_t i = 0; i < grey.size(); ++i) {
    const unsigned char* pixel = colour.data() + i * step;
    if (channels == 1) {
      grey[i] = pixel[0];
    } else if (channels == 3) {
      grey[i] =
          static_cast<unsigned char>((pixel[0] * 299 + pixel[1] * 587 + pixel[2] * 114) / 1000);
    } else {
      const int ink = pixel[3] + (pixel[0] * 30 + pixel[1] * 59 + pixel[2] * 11) / 100;
      grey[i] = static_cast<unsigned char>(255 - std::min(255, ink));
    }
  }
  const double scale =
      std::min(1.0, static_cast<double>(looked_at_side) / std::min(size.width, size.height));
  grey_picture picture;
  picture.resolution = static_cast<int>(std::lround((resolution > 0 ? resolution : 300) * scale));
  if (scale < 1.0) {
    const pixel_size to{std::max(1, static_cast<int>(std::lround(size.width * scale))),
                        std::max(1, static_cast<int>(std::lround(size.height * scale)))};
    grey = area_average(grey, size, 1, to, false);
    size = to;
  }
  picture.width = size.width;
  picture.height = size.height;
  picture.pixels = std::move(grey);
  return picture;
}

// Two levels again, one bit a pixel, rows padded to a byte, 1 white.
std::vector<unsigned char> two_levels(const std::vector<unsigned char>& grey, pixel_size size) {
  const auto row = static_cast<size_t>((size.width + 7) / 8);
  std::vector<unsigned char> bits(row * static_cast<size_t>(size.height));
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      if (grey[static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(x)] >=
          128) {
        bits[static_cast<size_t>(y) * row + static_cast<size_t>(x / 8)] |=
            static_cast<unsigned char>(0x80 >> (x % 8));
      }
    }
  }
  return bits;
}

// Whether `colour` shows black and white alone, then made one grey
// sample a pixel: a picture of two levels, in a palette or not.
bool to_grey_levels(std::vector<unsigned char>& colour, int channels) {
  const auto step = static_cast<size_t>(channels);
  for (size_t i = 0; i < colour.size(); i += step) {
    for (size_t c = 0; c < step; ++c) {
      if ((colour[i + c] != 0 && colour[i + c] != 0xff) || colour[i + c] != colour[i]) {
        return false;
      }
    }
  }
  if (channels == 1) {
    return true;
  }
  std::vector<unsigned char> grey(colour.size() / step);
  for (size_t i = 0; i < grey.size(); ++i) {
    grey[i] = colour[i * step];
  }
  colour = std::move(grey);
  return true;
}

const char* device_space(int channels) {
  return channels == 1 ? "DeviceGray" : channels == 3 ? "DeviceRGB" : "DeviceCMYK";
}

}  // namespace

std::uint64_t upright_options::recognizers_budget() const {
  return rotate_pages ? recognition_budget - turn_readers_budget(*this) : recognition_budget;
}

struct page_upright::job {
  int page = 0;
  QString entry;
  int picture = 0;  // its object number; 0: the page is handed on as it is
  // The picture decoded, until a worker is done with it.
  std::vector<unsigned char> colour;
  pixel_size size;
  int channels = 1;
  int resolution = 0;
  bool lossy = false;
  bool two_level = false;
  bool own_space = true;  // its colour space is that of the decoded samples
  // Its soft mask's samples where it has one that hides anything.
  std::vector<unsigned char> alpha;
  shown_turn shown;
  // What the worker found and made.
  upright_correction correction;
  std::vector<unsigned char> redrawn;       // the straight picture's stream
  std::vector<unsigned char> redrawn_mask;  // and its soft mask's
  bool jpeg = false;
  QString failure;
  std::uint64_t bytes = 0;
  pool_task task;
};

page_upright::page_upright(worker_pool& pool, const upright_options& options, const QString& folder,
                           std::function<void(pdf_document*, int, const QString&)> done)
    : options_(options),
      folder_(folder),
      done_(std::move(done)),
      queue_(pool, {.at_once = !options.rotate_pages ? most_straightened
                                                     : engines_within(turn_readers_budget(options),
                                                                      turn_reader_memory)}) {}

page_upright::~page_upright() { queue_.stop(); }

void page_upright::read(job& page) {
  keep_recognizers_single_threaded();
  std::unique_ptr<upright_finder> finder;
  {
    const std::lock_guard lock(idle_mutex_);
    if (!idle_.empty()) {
      finder = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  const std::function<bool()> cancelled = [this] {
    return queue_.stopping() || interruption_requested();
  };
  try {
    if (finder == nullptr) {
      finder = std::make_unique<upright_finder>(options_.languages, folder_, options_.rotate_pages);
    }
    const grey_picture picture =
        as_shown(looked_at(page.alpha.empty() ? page.colour
                                              : on_paper(page.colour, page.alpha, page.channels),
                           page.size, page.channels, page.resolution),
                 page.shown);
    page.correction = finder->find(picture, {options_.rotate_pages, options_.deskew}, cancelled);
    // A turn is the same turn in the picture's own pixels; a mirror turns
    // it the other way.
    if (page.shown.mirrored()) {
      page.correction.skew_degrees = -page.correction.skew_degrees;
    }
    if (page.correction.skew_degrees != 0.0 && !cancelled()) {
      // Ink is not light; two levels stay sharp when they are made again.
      const bool linear = page.channels != 4 && !page.two_level;
      std::vector<unsigned char> straight =
          rotated_samples(page.colour, page.size, page.channels, page.correction.skew_degrees,
                          linear, page.channels == 4 ? 0 : 0xff);
      page.colour = {};
      if (!page.alpha.empty()) {
        // Clear where the turn brings paper in, as the mask's edges blend.
        page.redrawn_mask = deflate_rows(
            rotated_samples(page.alpha, page.size, 1, page.correction.skew_degrees, false, 0),
            static_cast<size_t>(page.size.width), 1);
        page.alpha = {};
      }
      if (page.two_level) {
        page.redrawn = deflate_rows(two_levels(straight, page.size),
                                    static_cast<size_t>((page.size.width + 7) / 8), 1);
      } else if (page.lossy && options_.storage == picture_storage::compact && page.channels != 4) {
        page.redrawn = faithful_jpeg(straight, page.size.width, page.size.height, page.channels);
        page.jpeg = true;
      } else {
        const auto step = static_cast<size_t>(page.channels);
        page.redrawn = deflate_rows(straight, static_cast<size_t>(page.size.width) * step, step);
      }
    }
  } catch (const std::exception& error) {
    page.failure = QString::fromUtf8(error.what());
  }
  page.colour = {};
  if (finder != nullptr) {
    const std::lock_guard lock(idle_mutex_);
    idle_.push_back(std::move(finder));
  }
}

namespace {

// The name page `page` gives its picture `picture` among its resources.
pdf_obj* picture_name(pdf_obj* page, int picture) {
  pdf_obj* const objects = pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject));
  for (int i = 0, count = pdf::entries(objects); i < count; ++i) {
    if (pdf::number(pdf::value_at(objects, i)) == picture) {
      return mupdf_call([&](fz_context* ctx) { return pdf_dict_get_key(ctx, objects, i); });
    }
  }
  return nullptr;
}

// Page `page_index`, of one size, drawn again with its picture turned by
// `quarter_turns` clockwise and placed upright as `layout` places pictures;
// false where the page draws it other than as a picture page does.
bool place_turned(pdf_document* doc, int page_index, int picture, int quarter_turns,
                  const page_layout& layout) {
  const drawn_images drawn = probe_images(doc, page_index);
  pdf_obj* const page =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, page_index); });
  pdf_obj* const name = picture_name(page, picture);
  if (drawn.count != 1 || name == nullptr) {
    return false;
  }
  const image_owner image(mupdf_call([&](fz_context* ctx) {
    return pdf_load_image(ctx, doc, pdf::reference(doc, picture).get());
  }));
  // Turned about the origin, so that what the page shows turns with it.
  fz_matrix turned =
      fz_concat(drawn.placement, fz_rotate(90.0f * static_cast<float>(quarter_turns)));
  const fz_rect now = fz_transform_rect(fz_unit_rect, turned);
  // The picture as it is shown upright: the page showed it `now` wide.
  picture_shape upright = stored_shape(image.get());
  if ((now.x1 - now.x0 > now.y1 - now.y0) != (upright.width > upright.height)) {
    upright = {upright.height, upright.width, upright.yres, upright.xres};
  }
  const picture_place place = place_picture(upright, layout);
  const fz_rect& to = place.picture;
  turned = fz_concat(turned, fz_translate(-now.x0, -now.y0));
  turned = fz_concat(
      turned, fz_scale((to.x1 - to.x0) / (now.x1 - now.x0), (to.y1 - to.y0) / (now.y1 - now.y0)));
  turned = fz_concat(turned, fz_translate(to.x0, to.y0));
  // Into the page's own space, y up, and out of the image's, whose first
  // row PDF puts at the top of the unit square: both flips are their own
  // inverses.
  const float height = place.page.y1 - place.page.y0;
  const fz_matrix m = fz_concat(fz_concat(fz_make_matrix(1, 0, 0, -1, 0, 1), turned),
                                fz_make_matrix(1, 0, 0, -1, 0, height));
  const buffer_owner contents(mupdf_call([](fz_context* ctx) { return fz_new_buffer(ctx, 128); }));
  mupdf_call([&](fz_context* ctx) {
    fz_append_string(ctx, contents.get(), "q\n");
    if (place.clip) {
      const fz_rect& c = *place.clip;
      fz_append_printf(ctx, contents.get(), "%g %g %g %g re W n\n", c.x0, height - c.y1,
                       c.x1 - c.x0, c.y1 - c.y0);
    }
    fz_append_printf(ctx, contents.get(), "%g %g %g %g %g %g cm /%s Do\nQ\n", m.a, m.b, m.c, m.d,
                     m.e, m.f, pdf_to_name(ctx, name));
  });
  mupdf_call([&](fz_context* ctx) {
    pdf_obj* const made = pdf_add_stream(ctx, doc, contents.get(), nullptr, 0);
    pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), made);
    pdf_dict_put_rect(ctx, page, PDF_NAME(MediaBox), place.page);
    pdf_dict_del(ctx, page, PDF_NAME(CropBox));
  });
  return true;
}

}  // namespace

namespace {

// The soft mask of `image` replaced by `deflated` rows of one 8-bit sample a
// pixel, `width` across, filtered as deflate_rows does.
void put_redrawn_mask(pdf_document* doc, pdf_obj* image, const std::vector<unsigned char>& deflated,
                      int width) {
  const buffer_owner data(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, deflated.data(), deflated.size());
  }));
  mupdf_call([&](fz_context* ctx) {
    pdf_obj* const mask = pdf_dict_get(ctx, image, PDF_NAME(SMask));
    if (mask == nullptr) {
      return;
    }
    pdf_obj* const dict = pdf_resolve_indirect(ctx, mask);
    pdf_dict_del(ctx, dict, PDF_NAME(Decode));
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(DeviceGray));
    pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    pdf_obj* const parms = pdf_dict_put_dict(ctx, dict, PDF_NAME(DecodeParms), 4);
    pdf_dict_put_int(ctx, parms, PDF_NAME(Predictor), 15);
    pdf_dict_put_int(ctx, parms, PDF_NAME(Colors), 1);
    pdf_dict_put_int(ctx, parms, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), width);
    pdf_update_stream(ctx, doc, mask, data.get(), 1);
    pdf_remove_item(ctx, fz_drop_image_imp, mask);
  });
}

}  // namespace

void page_upright::write_done(pdf_document* doc, size_t keep) {
  const auto ready = [this](const job& page) {
    return page.task == nullptr || queue_.done(page.task);
  };
  while (!jobs_.empty() &&
         (jobs_.size() > keep || bytes_in_flight_ > pictures_budget || ready(*jobs_.front()))) {
    const std::shared_ptr<job> front = jobs_.front();
    if (front->task != nullptr) {
      queue_.wait_interruptibly(front->task);
    }
    jobs_.pop_front();
    bytes_in_flight_ -= front->bytes;
    if (!front->failure.isEmpty()) {
      fail_entry(front->entry, front->failure);
    }
    if (!front->redrawn.empty() && redrawn_.insert(front->picture).second) {
      const obj_owner ref = pdf::reference(doc, front->picture);
      const buffer_owner data(mupdf_call([&](fz_context* ctx) {
        return fz_new_buffer_from_copied_data(ctx, front->redrawn.data(), front->redrawn.size());
      }));
      const int bits = front->two_level ? 1 : 8;
      mupdf_call([&](fz_context* ctx) {
        pdf_obj* const dict = pdf_resolve_indirect(ctx, ref.get());
        // Shown as decoded: no Decode array, no palette.
        pdf_dict_del(ctx, dict, PDF_NAME(Decode));
        pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
        pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), bits);
        if (!front->own_space) {
          pdf_dict_put_name(ctx, dict, PDF_NAME(ColorSpace), device_space(front->channels));
        }
        if (front->jpeg) {
          pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(DCTDecode));
        } else {
          pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
          pdf_obj* const parms = pdf_dict_put_dict(ctx, dict, PDF_NAME(DecodeParms), 4);
          pdf_dict_put_int(ctx, parms, PDF_NAME(Predictor), 15);
          pdf_dict_put_int(ctx, parms, PDF_NAME(Colors), front->channels);
          pdf_dict_put_int(ctx, parms, PDF_NAME(BitsPerComponent), bits);
          pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), front->size.width);
        }
        pdf_update_stream(ctx, doc, ref.get(), data.get(), 1);
        // MuPDF would draw the picture it decoded before.
        pdf_remove_item(ctx, fz_drop_image_imp, ref.get());
      });
      if (!front->redrawn_mask.empty()) {
        put_redrawn_mask(doc, ref.get(), front->redrawn_mask, front->size.width);
      }
    }
    if (front->correction.quarter_turns != 0 &&
        !(options_.layout.page_size &&
          place_turned(doc, front->page, front->picture, front->correction.quarter_turns,
                       options_.layout))) {
      pdf_obj* const page =
          mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, front->page); });
      const int was = pdf::get_int(page, PDF_NAME(Rotate));
      pdf::put_int(
          page, PDF_NAME(Rotate),
          ((was + 90 * front->correction.quarter_turns) % full_turn + full_turn) % full_turn);
    }
    done_(doc, front->page, front->entry);
  }
}

void page_upright::take_picture(pdf_document* doc, job& page) {
  pdf_obj* const ref = page_picture(doc, page.page);
  if (ref == nullptr) {
    return;
  }
  // Looked at as the page shows it, turned as its file says.
  const std::optional<shown_turn> shown = shown_placement(doc, page.page);
  if (!shown) {
    return;
  }
  page.shown = *shown;
  const image_owner image(
      mupdf_call([&](fz_context* ctx) { return pdf_load_image(ctx, doc, ref); }));
  plain_pixels plain = decode_plain(image.get());
  fz_context* const ctx = mupdf_context();
  // A soft mask of the picture's own, which the page draws it through.
  if (plain.alpha.empty() && image->mask != nullptr && image->mask->w == plain.width &&
      image->mask->h == plain.height) {
    // Decoded as it is, one sample a pixel: MuPDF gives a mask no colour
    // space to convert from.
    const pixmap_owner mask(mupdf_call([&](fz_context* c) {
      return fz_get_pixmap_from_image(c, image->mask, nullptr, nullptr, nullptr, nullptr);
    }));
    if (mask->n == 1 && mask->w == plain.width && mask->h == plain.height) {
      plain.alpha.resize(static_cast<size_t>(plain.width) * static_cast<size_t>(plain.height));
      for (int y = 0; y < mask->h; ++y) {
        std::copy_n(mask->samples + static_cast<std::ptrdiff_t>(y) * mask->stride, mask->w,
                    plain.alpha.begin() + static_cast<std::ptrdiff_t>(y) * mask->w);
      }
    }
  }
  if (!std::all_of(plain.alpha.begin(), plain.alpha.end(),
                   [](unsigned char a) { return a == 0xff; })) {
    page.alpha = std::move(plain.alpha);
  }
  const fz_compressed_buffer* compressed =
      mupdf_call([&](fz_context* c) { return fz_compressed_image_buffer(c, image.get()); });
  page.picture = pdf::number(ref);
  page.colour = std::move(plain.colour);
  page.channels = fz_colorspace_n(ctx, plain.colorspace);
  page.size = {plain.width, plain.height};
  page.resolution = drawn_resolution(doc, page.page, plain.width, plain.height);
  page.lossy = compressed != nullptr && (compressed->params.type == FZ_IMAGE_JPEG ||
                                         compressed->params.type == FZ_IMAGE_JPX);
  page.two_level = to_grey_levels(page.colour, page.channels);
  if (page.two_level) {
    page.channels = 1;
  }
  fz_colorspace* const own = image->colorspace;
  page.own_space = !page.two_level && own != nullptr &&
                   fz_colorspace_n(ctx, own) == page.channels &&
                   fz_colorspace_type(ctx, own) == fz_colorspace_type(ctx, plain.colorspace);
  page.bytes = page.colour.size() + page.alpha.size();
}

void page_upright::add_pages(pdf_document* doc, int first, int end, const QString& entry) {
  if (!options_.enabled()) {
    for (int index = first; index < end; ++index) {
      done_(doc, index, entry);
    }
    return;
  }
  if (most_in_flight_ == 0) {
    most_in_flight_ = queue_.most_in_flight();
  }
  for (int index = first; index < end; ++index) {
    write_done(doc, most_in_flight_ - 1);
    auto made = std::make_shared<job>();
    made->page = index;
    made->entry = entry;
    try {
      take_picture(doc, *made);
    } catch (const std::exception& error) {
      fail_entry(entry, QString::fromUtf8(error.what()));
    }
    if (made->picture != 0) {
      bytes_in_flight_ += made->bytes;
      made->task = queue_.submit([this, page = made.get()] { read(*page); });
    }
    jobs_.push_back(std::move(made));
  }
}

void page_upright::finish(pdf_document* doc) {
  write_done(doc, 0);
  // Their memory goes to what the run does next (the text recognition):
  // more pages load them again.
  const std::lock_guard lock(idle_mutex_);
  idle_.clear();
}

}  // namespace quirefold
