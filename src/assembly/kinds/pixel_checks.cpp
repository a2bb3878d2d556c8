#include "assembly/kinds/pixel_checks.h"

#include "assembly/kinds/entry_conversion.h"
#include "assembly/pdf/mupdf_layer.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace quirefold {

namespace {

// Checks that run at once, each on a thread kept for them: four keep up
// with the run on photos, and each thread keeps the memory of its last
// check for the next.
constexpr unsigned checks_at_once = 4;

// What the checks running may take together: four photos' rows.
constexpr std::uint64_t checks_budget = std::uint64_t{64} << 20;

// A check of less is over sooner than a thread is woken for it: a
// thousand small pictures took half again as long with threads started
// and woken for them.
constexpr std::uint64_t least_bytes_apart = std::uint64_t{1} << 20;

}  // namespace

pixel_checks::pixel_checks(worker_pool& pool)
    : queue_(pool, {.at_once = checks_at_once, .budget = checks_budget}) {}

pixel_checks::~pixel_checks() { queue_.stop(); }

void pixel_checks::run(std::function<void()> check, std::uint64_t bytes, buffer_owner kept) {
  // Asked before the queue's workers, which starts them.
  if (bytes < least_bytes_apart) {
    check();
    return;
  }
  // More checks waiting would only hold more entries' data in memory.
  const unsigned workers = queue_.workers();
  if (workers == 0 || queue_.waiting() >= workers) {
    check();  // at once, as without a second thread
    return;
  }
  // Those that passed are forgotten; a failure stays until it is thrown.
  while (!checks_.empty() && queue_.done(checks_.front().task) && !failed_) {
    checks_.pop_front();
  }
  checks_.push_back({entry_, queue_.submit([this, bytes, check = std::move(check)] {
                       // After a failure the run stops: what waits is not worth
                       // checking.
                       if (failed_ || !queue_.claim(bytes)) {
                         return;
                       }
                       try {
                         check();
                       } catch (...) {
                         failed_ = true;
                         queue_.hold(0);
                         throw;
                       }
                       // What it took is gone with it; nothing is left for the run.
                       queue_.hold(0);
                     }),
                     std::move(kept)});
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
