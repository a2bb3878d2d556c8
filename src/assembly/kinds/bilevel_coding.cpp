#include "assembly/kinds/bilevel_coding.h"

#include "assembly/base/failure.h"
#include "assembly/encoding/bilevel_threshold.h"
#include "assembly/kinds/bilevel_image.h"
#include "assembly/kinds/entry_conversion.h"

namespace quirefold {

namespace {

// What the pictures being coded hold together, at most, but for the
// oldest's: a 300-dpi A4 page's grey samples are 8.7 MB.
constexpr std::uint64_t coding_budget = std::uint64_t{128} << 20;

// The bytes `work` takes while it is done.
std::uint64_t work_bytes(const bilevel_work& work) {
  const std::uint64_t bitmap = std::uint64_t{work.bitmap.stride()} * work.bitmap.height;
  return work.grey.size() + 3 * bitmap;
}

bilevel_stream finished(bilevel_work& work) {
  if (!work.grey.empty()) {
    work.bitmap =
        threshold_picture(work.grey, work.bitmap.width, work.bitmap.height, work.dpi, work.k);
    work.grey = {};
  }
  return coded(work.bitmap);
}

void put_stream(pdf_document* doc, const bilevel_work& work, const bilevel_stream& stream) {
  if (!work.always && stream.data.size() >= work.stored) {
    return;
  }
  const obj_owner image(
      mupdf_call([&](fz_context* ctx) { return pdf_load_object(ctx, doc, work.object); }));
  put_bilevel(doc, image.get(), work.bitmap, stream);
}

}  // namespace

bilevel_stream coded(const bilevel_bitmap& bitmap) {
  const std::vector<unsigned char> white = white_rows(bitmap);
  // A context of its own for MuPDF's G4 coder: a context serves one
  // thread. Made for each picture, not kept per thread: MinGW runs the
  // destructors of objects kept per thread after it has freed their
  // storage, and Windows threads that ended so crashed at random.
  const context_owner context = new_quiet_context();
  fz_context* const ctx = context.get();
  struct buffer_drop {
    fz_context* ctx;
    void operator()(fz_buffer* buffer) const { fz_drop_buffer(ctx, buffer); }
  };
  const std::unique_ptr<fz_buffer, buffer_drop> g4(
      mupdf_call_on(ctx,
                    [&](fz_context* c) {
                      return fz_compress_ccitt_fax_g4(c, white.data(), bitmap.width, bitmap.height);
                    }),
      buffer_drop{ctx});
  return smallest_bilevel(bitmap, white, std::vector<unsigned char>(g4->data, g4->data + g4->len));
}

void do_bilevel_work(pdf_document* doc, bilevel_work& work) {
  put_stream(doc, work, finished(work));
}

bilevel_coding::bilevel_coding(worker_pool& pool) : queue_(pool, {.budget = coding_budget}) {}

bilevel_coding::~bilevel_coding() { queue_.stop(); }

void bilevel_coding::add(pdf_document* doc, bilevel_work work) {
  if (most_in_flight_ == 0) {
    most_in_flight_ = queue_.most_in_flight();
  }
  write_done(doc, most_in_flight_ - 1);
  auto made = std::make_shared<job>();
  made->work = std::move(work);
  // Where no worker started, it is coded when it is waited for.
  made->task = queue_.submit([this, picture = made.get()] {
    if (!queue_.claim(work_bytes(picture->work))) {
      return;  // stopping
    }
    try {
      picture->stream = finished(picture->work);
    } catch (const std::exception& error) {
      picture->failure = QString::fromUtf8(error.what());
    }
  });
  jobs_.push_back(std::move(made));
}

void bilevel_coding::write_done(pdf_document* doc, size_t keep) {
  while (!jobs_.empty() && (jobs_.size() > keep || queue_.done(jobs_.front()->task))) {
    const std::shared_ptr<job> front = jobs_.front();
    queue_.wait_interruptibly(front->task);
    jobs_.pop_front();
    queue_.release(front->task);
    if (!front->failure.isEmpty()) {
      fail_entry(front->work.entry, front->failure);
    }
    if (front->stream) {
      try {
        put_stream(doc, front->work, *front->stream);
      } catch (const std::exception& error) {
        fail_entry(front->work.entry, QString::fromUtf8(error.what()));
      }
    }
  }
}

void bilevel_coding::finish(pdf_document* doc) { write_done(doc, 0); }

}  // namespace quirefold
