#include "assembly/kinds/pixel_checks.h"

#include "assembly/kinds/entry_conversion.h"
#include "assembly/pdf/mupdf_layer.h"

#include <exception>
#include <system_error>
#include <utility>

namespace quirefold {

namespace {

// More checks waiting would only hold more entries' data in memory.
constexpr std::size_t max_waiting = 2;

}  // namespace

pixel_checks::~pixel_checks() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void pixel_checks::run(std::function<void()> check) {
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      check();  // no second thread to be had: at once, as without one
      return;
    }
  }
  {
    std::unique_lock lock(mutex_);
    if (waiting_.size() >= max_waiting) {
      lock.unlock();
      check();
      return;
    }
    waiting_.push_back({entry_, std::move(check)});
  }
  changed_.notify_all();
}

void pixel_checks::throw_failure() {
  const std::lock_guard lock(mutex_);
  if (!failed_entry_.isEmpty()) {
    // Reported as if the entry had been checked at once.
    fail_entry(failed_entry_, QString::fromStdString(failure_));
  }
}

void pixel_checks::finish() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !running_; });
  }
  throw_failure();
}

void pixel_checks::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) {
      return;
    }
    job next = std::move(waiting_.front());
    waiting_.pop_front();
    // After a failure the run stops: what waits is not worth checking.
    const bool wanted = failed_entry_.isEmpty();
    running_ = true;
    lock.unlock();
    bool failed = false;
    std::string failure;
    if (wanted) {
      try {
        next.check();
      } catch (const std::exception& error) {
        failed = true;
        failure = error.what();
      }
    }
    next.check = nullptr;  // its data goes now, not when the next check comes
    lock.lock();
    running_ = false;
    if (failed && failed_entry_.isEmpty()) {
      failed_entry_ = next.entry;
      failure_ = failure;
    }
    changed_.notify_all();
  }
}

}  // namespace quirefold
