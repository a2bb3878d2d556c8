#pragma once

namespace quirefold {

// Where the window cannot be shown because no display is named: says so
// on standard error, in the user's language, and gives the exit status.
int report_no_display(int argc, char* argv[]);

// While the window's application starts, a fatal error of Qt (a display
// named but not reachable, no platform plugin) ends the tool with status 1
// and a report, instead of an abort.
void guard_start_up();
void start_up_done();

}  // namespace quirefold
