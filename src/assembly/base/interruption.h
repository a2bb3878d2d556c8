#pragma once

#include <stdexcept>

namespace quirefold {

// A run stopped because the user asked it to stop (Ctrl-C, a termination
// request): it fails like any other, leaving the earlier output as it was.
class run_interrupted : public std::runtime_error {
 public:
  run_interrupted();
};

// Asks the running run to stop at its next check. Safe to call from a
// signal handler or another thread.
void request_interruption() noexcept;

// Forgets a stop asked for before: a new window starts without one.
void clear_interruption_request() noexcept;

// Whether a stop was asked for.
bool interruption_requested() noexcept;

// Throws run_interrupted when a stop was asked for. The run checks before
// each entry and the save before each block it writes.
void throw_if_interrupted();

}  // namespace quirefold
