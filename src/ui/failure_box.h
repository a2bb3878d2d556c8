#pragma once

#include <QString>

namespace quirefold {

// Shows why a command failed in a message box of the main window, which
// does not block the window. A box still showing is replaced. `command` is
// the command's name (open_file, create_pdf).
void show_failure(const char* command, const QString& reason);

// Closes the box of an earlier failure, if one is showing: once the next
// command starts it would describe the wrong run.
void close_failure();

}  // namespace quirefold
