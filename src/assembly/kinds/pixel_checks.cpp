#include "assembly/kinds/pixel_checks.h"

#include "assembly/kinds/entry_conversion.h"
#include "assembly/pdf/mupdf_layer.h"

#include <exception>
#include <utility>

namespace quirefold {

namespace {

// More checks waiting would only hold more entries' data in memory.
constexpr std::size_t max_waiting = 2;

}  // namespace

// One check at a time, as on a second thread of its own.
pixel_checks::pixel_checks(worker_pool& pool) : queue_(pool, {.at_once = 1}) {}

pixel_checks::~pixel_checks() { queue_.stop(); }

void pixel_checks::run(std::function<void()> check) {
  if (queue_.workers() == 0 || queue_.waiting() >= max_waiting) {
    check();  // at once, as without a second thread
    return;
  }
  // Those that passed are forgotten; a failure stays until it is thrown.
  while (!checks_.empty() && queue_.done(checks_.front().task) && !failed_) {
    checks_.pop_front();
  }
  checks_.push_back({entry_, queue_.submit([this, check = std::move(check)] {
                       // After a failure the run stops: what waits is not worth
                       // checking.
                       if (!failed_) {
                         try {
                           check();
                         } catch (...) {
                           failed_ = true;
                           throw;
                         }
                       }
                     })});
}

void pixel_checks::throw_failure() {
  while (!checks_.empty() && queue_.done(checks_.front().task)) {
    const job ended = std::move(checks_.front());
    checks_.pop_front();
    try {
      queue_.wait(ended.task);
    } catch (const std::exception& error) {
      // Reported as if the entry had been checked at once.
      fail_entry(ended.entry, QString::fromUtf8(error.what()));
    }
  }
}

void pixel_checks::finish() {
  for (const job& waited : checks_) {
    try {
      queue_.wait(waited.task);
    } catch (const std::exception&) {
      // Thrown below, once every check has ended: they read the mapped
      // entries.
    }
  }
  throw_failure();
}

}  // namespace quirefold
