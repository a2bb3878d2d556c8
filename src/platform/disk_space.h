#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quirefold {

// The bytes this user may still write on the volume that holds `path` (a
// file or folder that exists): what is free less what the system keeps
// back for itself and, where there are quotas, what this user's quota
// leaves. std::nullopt where the system cannot tell: no such path, or a
// file system that gives no sizes (some network and FUSE ones say 0 of 0).
std::optional<qint64> bytes_free_to_user(const QString& path);

}  // namespace quirefold
