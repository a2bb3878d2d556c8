/*
 * Keeps one process-wide stop flag: a request only sets it, and the running work turns it into an
 * exception at its next check.
 */
#include "assembly/base/interruption.h"

#include <QCoreApplication>

#include <atomic>

namespace quirefold {

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

run_interrupted::run_interrupted()
    : std::runtime_error(QCoreApplication::translate("run", "stopped on request").toStdString()) {}

void request_interruption() noexcept { requested.store(true, std::memory_order_relaxed); }

void clear_interruption_request() noexcept { requested.store(false, std::memory_order_relaxed); }

bool interruption_requested() noexcept { return requested.load(std::memory_order_relaxed); }

// Throwing leaves the flag set, so later checks throw too until clear_interruption_request.
void throw_if_interrupted() {
  if (interruption_requested()) {
    throw run_interrupted();
  }
}

}  // namespace quirefold
