#pragma once

// Ctrl-C and termination requests during a command-line run: the one place
// that knows the platform's signals (POSIX signals, or the Windows
// console's control handler).

namespace quirefold {

// From now on Ctrl-C and termination requests (SIGINT, SIGTERM; on Windows
// the console's Ctrl-C, Ctrl-Break and close) ask the run to stop at its
// next check instead of ending the process at once, so that the save can
// discard its unfinished file.
void install_interrupt_handlers();

// Ends the process after a run stopped on request the way the request would
// have ended it: by the same signal, so that a calling shell sees 130 for
// Ctrl-C (143 for SIGTERM) and stops a loop of runs too. Exit code 130 on
// Windows.
[[noreturn]] void exit_as_interrupted();

}  // namespace quirefold
