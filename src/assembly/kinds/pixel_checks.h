#pragma once

// The pixel data checks of carried PNGs, run on the pool's threads while
// the run goes on with the next entries: inflating a scan's pixels costs
// as much as all the rest of its work. A few run at once, as the memory
// they take fits in the checks' budget. Only the checks leave the run's
// thread; MuPDF, Qt and the window stay on it.

#include "assembly/base/worker_pool.h"
#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

namespace quirefold {

class pixel_checks {
 public:
  explicit pixel_checks(worker_pool& pool);
  pixel_checks(const pixel_checks&) = delete;
  pixel_checks& operator=(const pixel_checks&) = delete;
  // Waits for the check in flight; those not started are dropped.
  ~pixel_checks();

  // The entry that the next checks belong to.
  void start_entry(const QString& entry) { entry_ = entry; }

  // Runs `check`, which must own what it reads but `kept`, and call
  // neither MuPDF nor Qt, on a thread of the pool once the `bytes` it
  // takes fit in the checks' budget, or here and now when every thread has
  // one waiting already or no thread is to be had (its failure then thrown
  // from here). `kept` is let go on this thread once the check is seen to
  // have ended.
  void run(std::function<void()> check, std::uint64_t bytes = 0, buffer_owner kept = {});

  // Throws the failure of a check that has ended, as its entry's failure;
  // returns at once otherwise.
  void throw_failure();

  // Waits for every check, then throw_failure().
  void finish();

 private:
  struct job {
    QString entry;
    pool_task task;
    buffer_owner kept;
  };

  QString entry_;
  std::deque<job> checks_;  // in order, until they are seen to have ended
  std::atomic<bool> failed_ = false;
  // Its tasks read the rest: it ends first.
  task_queue queue_;
};

}  // namespace quirefold
