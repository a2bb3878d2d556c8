#pragma once

// The pixel data checks of carried PNGs, run on a second thread while the
// run goes on with the next entries: inflating a scan's pixels costs as
// much as all the rest of its work. Only the check leaves the run's
// thread; MuPDF, Qt and the window stay on it.

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quirefold {

class pixel_checks {
 public:
  pixel_checks() = default;
  pixel_checks(const pixel_checks&) = delete;
  pixel_checks& operator=(const pixel_checks&) = delete;
  // Waits for the check in flight; those not started are dropped.
  ~pixel_checks();

  // The entry that the next checks belong to.
  void start_entry(const QString& entry) { entry_ = entry; }

  // Runs `check`, which must own what it reads and call neither MuPDF nor
  // Qt, on the second thread, or here and now when two checks already wait
  // there (its failure then thrown from here).
  void run(std::function<void()> check);

  // Throws the failure of a check that has ended, as its entry's failure;
  // returns at once otherwise.
  void throw_failure();

  // Waits for every check, then throw_failure().
  void finish();

 private:
  struct job {
    QString entry;
    std::function<void()> check;
  };
  void work();

  QString entry_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<job> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  QString failed_entry_;
  std::string failure_;
  std::thread worker_;
};

}  // namespace quirefold
