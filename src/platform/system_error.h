#pragma once

// The system's errors as the tool tells them apart: the few causes that a
// user is told in the tool's own words, whatever the platform calls them.

#include <system_error>

namespace quirefold {

enum class system_cause {
  other,
  read_only,          // the disk or file system takes no writes
  disk_full,          // no space left, or the user's quota used up
  permission_denied,  // the user may not do this there
  in_use,             // another program holds the file
  too_long,           // a path or name longer than the system takes
};

// The error of the system call that has just failed on this thread: errno,
// or on Windows the thread's last error. Read it before anything else runs.
std::error_code last_system_error();

// Clears that error, before a call that may fail without setting it.
void clear_system_error();

system_cause cause_of(const std::error_code& error);

}  // namespace quirefold
