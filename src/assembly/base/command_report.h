#pragma once

// The one dispatch around a command (a button's, or the command line's
// run): a failure that escapes it is reported and the caller goes on.

#include <QString>

#include <functional>

namespace quirefold {

// Shows a failure beyond standard error: `name` is the command's name,
// `reason` the failure's message.
using failure_display = std::function<void(const char* name, const QString& reason)>;

// Runs `command`. A failure that escapes it is reported on standard error,
// after the tool's name, and passed to `display`, where given, unless it is a
// stop the user asked for. False when it failed.
bool run_reported(const char* name, const std::function<void()>& command,
                  const failure_display& display = {}) noexcept;

}  // namespace quirefold
