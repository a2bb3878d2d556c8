#pragma once

namespace quirefold {

// Started with arguments, the tool binds without its window:
//   quirefold FOLDER [-o FILE]
// It needs no display; it prints the lines the log panel would show,
// without the pauses. Exit status: 0 done, 1 the run failed (reported on
// standard error, the earlier output unchanged), 2 a usage error; a run
// stopped with Ctrl-C or SIGTERM ends by that signal (see
// exit_as_stop_requested).
int run_command_line(int argc, char* argv[]);

}  // namespace quirefold
