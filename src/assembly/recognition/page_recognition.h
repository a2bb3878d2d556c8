#pragma once

// The invisible text of a run's picture pages, recognised on every core
// (as many as the system lets threads start) while the run goes on. The
// run hands each page over as it is made: the page is drawn for the
// recognizer there and then, its layer's objects reserved, and the text
// written in once a worker has read it. What is in flight is bounded, and
// the objects are numbered when the page is made, so the file comes out
// the same whichever worker finishes first.

#include "assembly/base/worker_pool.h"
#include "assembly/pdf/text_layer.h"
#include "assembly/recognition/recognition_memory.h"
#include "assembly/recognition/text_recognition.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quirefold {

class page_recognition {
 public:
  // Reads `languages` with the data of `folder`, on `pool`'s threads, on
  // as many recognizers as `budget` holds (recognition_memory.h); empty
  // `languages`: no page gets a layer. `recognised` is told the pages done
  // so far, on the run's thread, whenever that number grows.
  page_recognition(worker_pool& pool, const QString& languages, const QString& folder,
                   std::function<void(int done)> recognised = {},
                   std::uint64_t budget = recognition_budget);
  page_recognition(const page_recognition&) = delete;
  page_recognition& operator=(const page_recognition&) = delete;
  // Stops the workers, dropping what is not written yet.
  ~page_recognition();

  bool enabled() const { return !languages_.isEmpty(); }
  int pages_done() const { return done_; }
  int pages_in_flight() const { return static_cast<int>(jobs_.size()); }

  // Pages `first` to `end` - 1 of `doc` are the pictures of `entry`: each
  // gets its layer. Waits while too many are in flight; reads them itself
  // where the system let no worker start.
  void add_pages(pdf_document* doc, int first, int end, const QString& entry);

  // Writes every layer still to come into `doc`: before `doc` is written
  // out. Throws, naming its entry, for a page the recognizer failed on.
  void finish(pdf_document* doc);

 private:
  // What the recognizer read off a page, or why it could not.
  struct reading {
    std::vector<recognised_line> lines;
    QString failure;
  };
  struct job {
    int stream = 0;
    QString entry;
    grey_picture picture;
    fz_matrix to_page{};  // the picture's pixels to the page's user space
    reading text;         // the task's until it is done
    pool_task task;
  };
  // Reads `page`'s text, on a worker or where it is waited for.
  void read(job& page);
  // Writes the finished jobs at the front into `doc`, waiting until at
  // most `keep` are left.
  void write_done(pdf_document* doc, size_t keep);

  const QString languages_;
  const QString folder_;
  const std::function<void(int)> recognised_;
  text_layer_objects shared_;
  int done_ = 0;
  size_t most_in_flight_ = 0;  // known at the first page
  std::deque<std::shared_ptr<job>> jobs_;
  // The recognizers no page is read with now: each is loaded at the first
  // page that finds none, and a short run loads the languages as often as
  // it reads pages at once.
  struct idle_recognizer {
    std::thread::id thread;  // that read with it last
    std::unique_ptr<text_recognizer> recognizer;
  };
  std::mutex idle_mutex_;
  std::vector<idle_recognizer> idle_;
  // Its tasks read the rest: it ends first.
  task_queue queue_;
};

// The lines of `lines`, read off a picture whose pixels `to_page` takes to
// its page, as the page's text layer lays them.
std::vector<text_layer_line> page_lines(const std::vector<recognised_line>& lines,
                                        fz_matrix to_page);

}  // namespace quirefold
