#pragma once

#include <QString>

namespace quirefold {

// A folder of the user's own for files that last no longer than the
// user's session (lock files): the runtime folder on Linux, the user's
// temporary folder on Windows. Made where missing; empty where it cannot be.
QString session_folder();

}  // namespace quirefold
