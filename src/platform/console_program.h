#pragma once

namespace quirefold {

// Whether this program is the build for the console (quirefold.com beside
// quirefold.exe on Windows), which a shell waits for and which always has
// a console. False elsewhere, where there is one program.
bool built_for_console();

// Hands the window over to the window's build beside this program, started
// with the same arguments in the same working folder, and says whether it
// started: the shell then gets its prompt back at once, as for any window
// program, instead of waiting with its console blocked until the window is
// closed. Where there is none to start, false; a console that this program
// alone shows (double-clicked in Explorer) is let go first, so that it does
// not stay open behind the window.
bool hand_window_over();

}  // namespace quirefold
