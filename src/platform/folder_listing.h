#pragma once

#include <QString>
#include <QStringList>

#include <system_error>

namespace quirefold {

// The names directly inside `folder` (empty: the working directory), hidden
// and system ones included, "." and ".." left out, in the system's order.
// Paths of any length the system allows are listed as they are: on
// Windows through the "\\?\" form, since the C library's folder calls
// there keep the path in a buffer of 260 characters and, past it, list
// another folder without a word. Where the folder cannot be listed, whole,
// `error` says why and nothing is returned.
QStringList list_folder(const QString& folder, std::error_code& error);

}  // namespace quirefold
