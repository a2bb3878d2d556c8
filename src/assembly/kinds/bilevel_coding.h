#pragma once

// Bitmaps coded on the run's workers while the run goes on: each picture's
// coding (G4, Flate, JBIG2, and the threshold of --bilevel before them) is
// a task of its own, its stream put into the document in page order. The
// picture objects are there already, so the file comes out the same
// whichever worker finishes first. What is in flight is bounded.

#include "assembly/base/worker_pool.h"
#include "assembly/encoding/bilevel_storage.h"
#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quirefold {

// What is to become of one picture object.
struct bilevel_work {
  int object = 0;  // of the image in the document
  QString entry;   // that brought it, for a failure's report
  bilevel_bitmap bitmap;
  // Where not empty, the picture's grey samples, made `bitmap` first by
  // Sauvola's threshold of `k` at `dpi` (bilevel_threshold.h).
  std::vector<unsigned char> grey;
  int dpi = 0;
  float k = 0;
  // The stream replaces the picture's where `always`, else where it is
  // smaller than `stored` bytes.
  bool always = false;
  size_t stored = 0;
};

// The bitmap's smallest stream; on any thread.
bilevel_stream coded(const bilevel_bitmap& bitmap);

// The work done here and now: its stream put into `doc`.
void do_bilevel_work(pdf_document* doc, bilevel_work& work);

class bilevel_coding {
 public:
  explicit bilevel_coding(worker_pool& pool);
  bilevel_coding(const bilevel_coding&) = delete;
  bilevel_coding& operator=(const bilevel_coding&) = delete;
  // Stops the workers, dropping what is not written yet.
  ~bilevel_coding();

  // Hands `work` over; waits while too many are in flight, writing those
  // done into `doc`; does it itself where the system let no worker start.
  void add(pdf_document* doc, bilevel_work work);

  // Writes every stream still to come into `doc`: before `doc` is written
  // out. Throws, naming its entry, for a picture that could not be coded.
  void finish(pdf_document* doc);

 private:
  struct job {
    bilevel_work work;
    std::optional<bilevel_stream> stream;
    QString failure;
    pool_task task;
  };
  void write_done(pdf_document* doc, size_t keep);

  size_t most_in_flight_ = 0;  // known at the first picture
  std::deque<std::shared_ptr<job>> jobs_;
  // Its tasks code the rest: it ends first.
  task_queue queue_;
};

}  // namespace quirefold
