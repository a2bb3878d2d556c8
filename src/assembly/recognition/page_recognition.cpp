#include "assembly/recognition/page_recognition.h"

#include "assembly/recognition/recognition_memory.h"

#include "assembly/base/interruption.h"
#include "assembly/kinds/entry_conversion.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/recognition/text_cells.h"
#include "platform/single_threaded_recognizer.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

namespace quirefold {

namespace {

// Pixels a page is drawn with for the recognizer, at most: a picture
// larger than this is read at less than its own resolution.
constexpr double max_pixels = 60e6;

// The picture's pixels per point on its page, taken from its first image:
// the page is drawn for the recognizer at the picture's own resolution.
float picture_scale(pdf_obj* page, fz_rect bounds) {
  pdf_obj* const objects = pdf::get(pdf::get(page, PDF_NAME(Resources)), PDF_NAME(XObject));
  for (int i = 0, count = pdf::entries(objects); i < count; ++i) {
    pdf_obj* const object = pdf::value_at(objects, i);
    if (pdf::is_name(pdf::get(object, PDF_NAME(Subtype)), PDF_NAME(Image))) {
      const float pixels = static_cast<float>(
          std::max(pdf::get_int(object, PDF_NAME(Width)), pdf::get_int(object, PDF_NAME(Height))));
      const float points = std::max(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
      if (pixels > 0 && points > 0) {
        return pixels / points;
      }
    }
  }
  return 300.0F / 72;
}

struct drawn_page {
  grey_picture picture;
  fz_matrix to_page{};
};

drawn_page draw_for_recognition(pdf_document* doc, int page_index) {
  drawn_page drawn;
  pdf_obj* const page_obj =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, page_index); });
  const page_owner page(mupdf_call([&](fz_context* ctx) {
    return reinterpret_cast<fz_page*>(pdf_load_page(ctx, doc, page_index));
  }));
  const fz_rect bounds =
      mupdf_call([&](fz_context* ctx) { return fz_bound_page(ctx, page.get()); });
  float scale = picture_scale(page_obj, bounds);
  const double area = static_cast<double>(bounds.x1 - bounds.x0) * (bounds.y1 - bounds.y0);
  if (area * scale * scale > max_pixels) {
    scale = static_cast<float>(std::sqrt(max_pixels / area));
  }
  const pixmap_owner pixmap(mupdf_call([&](fz_context* ctx) {
    return fz_new_pixmap_from_page(ctx, page.get(), fz_scale(scale, scale), fz_device_gray(ctx), 0);
  }));
  grey_picture& picture = drawn.picture;
  picture.width = pixmap->w;
  picture.height = pixmap->h;
  picture.resolution = static_cast<int>(std::lround(scale * 72));
  picture.pixels.resize(static_cast<size_t>(pixmap->w) * static_cast<size_t>(pixmap->h));
  for (int y = 0; y < pixmap->h; ++y) {
    std::copy_n(pixmap->samples + static_cast<ptrdiff_t>(y) * pixmap->stride, pixmap->w,
                picture.pixels.begin() + static_cast<ptrdiff_t>(y) * pixmap->w);
  }
  fz_matrix page_ctm{};
  mupdf_call([&](fz_context* ctx) {
    pdf_page_transform(ctx, reinterpret_cast<pdf_page*>(page.get()), nullptr, &page_ctm);
  });
  drawn.to_page = fz_concat(
      fz_concat(fz_translate(static_cast<float>(pixmap->x), static_cast<float>(pixmap->y)),
                fz_scale(1 / scale, 1 / scale)),
      fz_invert_matrix(page_ctm));
  return drawn;
}

float length_of(fz_point vector) { return std::hypot(vector.x, vector.y); }

}  // namespace

std::vector<text_layer_line> page_lines(const std::vector<recognised_line>& lines,
                                        fz_matrix to_page) {
  std::vector<text_layer_line> out;
  for (const recognised_line& line : lines) {
    const laid_out_line laid = lay_out(line);
    if (laid.cells.empty()) {
      continue;
    }
    const pixel_box& box = laid.box;
    const float start = static_cast<float>(laid.cells.front().start);
    // Along the line in the picture, and across it towards the glyphs'
    // tops: right and up for a horizontal line, down and right for a
    // vertical one, whose glyphs' tops face right as the line is turned.
    const fz_point along = laid.vertical ? fz_point{0, 1} : fz_point{1, 0};
    const fz_point origin = laid.vertical ? fz_point{static_cast<float>(box.left), start}
                                          : fz_point{start, static_cast<float>(box.bottom)};
    const float across =
        static_cast<float>(laid.vertical ? box.right - box.left : box.bottom - box.top);
    const fz_point page_along = fz_transform_vector(along, to_page);
    const float unit = length_of(page_along);
    if (unit <= 0 || across <= 0) {
      continue;
    }
    text_layer_line& made = out.emplace_back();
    made.origin = fz_transform_point(origin, to_page);
    made.direction = {page_along.x / unit, page_along.y / unit};
    made.size = across * unit;
    for (const text_cell& cell : laid.cells) {
      made.cells.push_back({cell.code, static_cast<float>(cell.end - cell.start) * unit});
    }
  }
  return out;
}

page_recognition::page_recognition(worker_pool& pool, const QString& languages,
                                   const QString& folder, std::function<void(int done)> recognised,
                                   std::uint64_t budget)
    : languages_(languages),
      folder_(folder),
      recognised_(std::move(recognised)),
      queue_(pool, {.at_once = engines_within(budget, recognizer_memory)}) {}

page_recognition::~page_recognition() { queue_.stop(); }

void page_recognition::read(job& page) {
  // Kept from OpenMP's teams on whichever thread reads, the run's own
  // among them: the other cores have work of their own.
  keep_recognizers_single_threaded();
  std::unique_ptr<text_recognizer> recognizer;
  {
    // The one this thread read with last, where it is idle: its memory
    // stays in this thread's heap rather than spread over all of them.
    const std::lock_guard lock(idle_mutex_);
    const auto own = std::find_if(idle_.begin(), idle_.end(), [](const idle_recognizer& idle) {
      return idle.thread == std::this_thread::get_id();
    });
    const auto taken = own != idle_.end() ? own : idle_.end() - (idle_.empty() ? 0 : 1);
    if (taken != idle_.end()) {
      recognizer = std::move(taken->recognizer);
      idle_.erase(taken);
    }
  }
  const std::function<bool()> cancelled = [this] {
    return queue_.stopping() || interruption_requested();
  };
  try {
    if (recognizer == nullptr) {
      recognizer = std::make_unique<text_recognizer>(languages_, folder_);
    }
    page.text.lines = recognizer->recognise(page.picture, cancelled);
  } catch (const std::exception& error) {
    page.text.failure = QString::fromUtf8(error.what());
  }
  page.picture = {};
  if (recognizer != nullptr) {
    const std::lock_guard lock(idle_mutex_);
    idle_.push_back({std::this_thread::get_id(), std::move(recognizer)});
  }
}

void page_recognition::write_done(pdf_document* doc, size_t keep) {
  while (!jobs_.empty() && (jobs_.size() > keep || queue_.done(jobs_.front()->task))) {
    const std::shared_ptr<job> front = jobs_.front();
    queue_.wait_interruptibly(front->task);
    jobs_.pop_front();
    if (!front->text.failure.isEmpty()) {
      fail_entry(front->entry, front->text.failure);
    }
    write_text_layer(doc, front->stream, page_lines(front->text.lines, front->to_page));
    ++done_;
    if (recognised_) {
      recognised_(done_);
    }
  }
}

void page_recognition::add_pages(pdf_document* doc, int first, int end, const QString& entry) {
  if (!enabled()) {
    return;
  }
  if (most_in_flight_ == 0) {
    most_in_flight_ = queue_.most_in_flight();
  }
  for (int index = first; index < end; ++index) {
    write_done(doc, most_in_flight_ - 1);
    auto made = std::make_shared<job>();
    made->entry = entry;
    try {
      drawn_page drawn = draw_for_recognition(doc, index);
      made->picture = std::move(drawn.picture);
      made->to_page = drawn.to_page;
      made->stream = reserve_text_layer(doc, index, shared_);
    } catch (const std::exception& error) {
      fail_entry(entry, QString::fromUtf8(error.what()));
    }
    // Where no worker started, it is read when it is waited for.
    made->task = queue_.submit([this, page = made.get()] { read(*page); });
    jobs_.push_back(std::move(made));
  }
}

void page_recognition::finish(pdf_document* doc) {
  if (enabled()) {
    write_done(doc, 0);
  }
}

}  // namespace quirefold
