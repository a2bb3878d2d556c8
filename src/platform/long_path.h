#pragma once

// Windows only: the form of a path that the system takes whatever its
// length.
#ifdef _WIN32

#include <QString>

#include <string>

namespace quirefold {

// The "\\?\" form of `path` (empty: the working directory): absolute,
// backslashes, no "." or "..", which the system then takes as it is,
// whatever its length; the C library's file calls and paths without it
// stop at 260 characters.
std::wstring long_form(const QString& path);

}  // namespace quirefold

#endif
