#pragma once

#include <QString>

namespace quirefold {

#include <functional>

// Shows why a command failed in a message box of the main window, which
// does not block the window. A box still showing is replaced. `command` is
// the command's name (open_file, create_pdf). With `bind_by_name`, for a
// run stopped by names that are not page numbers, the box offers beside
// closing to bind the folder by its names, which that does.
void show_failure(const char* command, const QString& reason,
                  const std::function<void()>& bind_by_name = {});

// Closes the box of an earlier failure, if one is showing: once the next
// command starts it would describe the wrong run.
void close_failure();

}  // namespace quirefold
