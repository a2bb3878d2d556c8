#pragma once

// The pixel data checks of carried PNGs, run on a second thread while the
// run goes on with the next entries: inflating a scan's pixels costs as
// much as all the rest of its work. Only the check leaves the run's
// thread; MuPDF, Qt and the window stay on it.

#include "assembly/base/worker_pool.h"

#include <QString>

#include <atomic>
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

  // Runs `check`, which must own what it reads and call neither MuPDF nor
  // Qt, on a second thread, or here and now when two checks already wait
  // there or no thread is to be had (its failure then thrown from here).
  void run(std::function<void()> check);

  // Throws the failure of a check that has ended, as its entry's failure;
  // returns at once otherwise.
  void throw_failure();

  // Waits for every check, then throw_failure().
  void finish();

 private:
  struct job {
    QString entry;
    pool_task task;
  };

  QString entry_;
  std::deque<job> checks_;  // in order, until they are seen to have ended
  std::atomic<bool> failed_ = false;
  // Its tasks read the rest: it ends first.
  task_queue queue_;
};

}  // namespace quirefold
