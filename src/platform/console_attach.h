#pragma once

namespace quirefold {

// Lets a program built for the window (no console of its own, as on
// Windows) print to the console it was started from: its standard output
// and error then reach that console in UTF-8, unless they were redirected
// to a file or pipe, which are kept. Elsewhere standard output and error
// are already there, and it does nothing. False where there is no console
// to attach to and nothing was redirected: started from Explorer (a folder
// dropped onto the program), whatever it printed would reach nobody.
bool attach_to_parent_console();

}  // namespace quirefold
