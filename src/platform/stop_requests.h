#pragma once

// Ctrl-C and termination requests during a command-line run: the one place
// that knows the platform's signals (POSIX signals, or the Windows
// console's control handler).

#include <chrono>

namespace quirefold {

// Called on each request; safe in a signal handler.
using stop_request = void (*)() noexcept;

// From now on Ctrl-C and termination requests (SIGINT, SIGTERM; on Windows
// the console's Ctrl-C, Ctrl-Break and its closing, a log-off or a
// shut-down) call `request` instead of ending the process at once, so that
// the run stops at its next check and its save discards the unfinished
// file. Windows ends the process once the handler of a closing console
// returns: the handler waits for run_unwound(), for most of the time
// Windows gives it (close_grace).
void install_stop_requests(stop_request request);

// What a closing console waits for the run, of the about five seconds
// Windows gives before it ends the process.
inline constexpr std::chrono::milliseconds close_grace{4500};

// The run is over (done, failed or stopped, its files cleaned up): a
// closing console may end the process now.
void run_unwound() noexcept;

// Whether run_unwound() was called, waiting for it at most `timeout`.
bool wait_until_unwound(std::chrono::milliseconds timeout);

// Ends the process after a run stopped on request the way the request would
// have ended it: by the same signal, so that a calling shell sees 130 for
// Ctrl-C (143 for SIGTERM) and stops a loop of runs too. Exit code 130 on
// Windows.
[[noreturn]] void exit_as_stop_requested();

}  // namespace quirefold
