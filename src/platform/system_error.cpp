/*
 * Fetches the error of a failed call and sorts it into the few causes the tool words itself. The
 * order is clear_system_error, the call, last_system_error, then cause_of on the result. On
 * Windows, system codes are matched by number, while errno codes take the portable comparisons
 * that the other platforms use.
 */
#include "platform/system_error.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quirefold {

std::error_code last_system_error() {
#ifdef _WIN32
  // Qt's files and most of std::filesystem call the Windows API there; the
  // C library's calls set errno and leave the last error alone.
  if (const DWORD error = GetLastError(); error != 0) {
    return {static_cast<int>(error), std::system_category()};
  }
#endif
  // After a clear and a failure that set nothing, this is code 0, which cause_of turns into
  // `other`.
  return {errno, std::generic_category()};
}

void clear_system_error() {
#ifdef _WIN32
  // Both are cleared because last_system_error prefers this one: a stale value would hide a fresh
  // errno.
  SetLastError(0);
#endif
  errno = 0;
}

system_cause cause_of(const std::error_code& error) {
#ifdef _WIN32
  // Raw values keep apart what the portable conditions can merge, such as a sharing violation and
  // a denied permission.
  if (error.category() == std::system_category()) {
    switch (error.value()) {
      case ERROR_WRITE_PROTECT:
        return system_cause::read_only;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return system_cause::disk_full;
      case ERROR_ACCESS_DENIED:
        return system_cause::permission_denied;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
      case ERROR_USER_MAPPED_FILE:
        return system_cause::in_use;
      case ERROR_FILENAME_EXCED_RANGE:
      case ERROR_BUFFER_OVERFLOW:
        return system_cause::too_long;
      default:
        return system_cause::other;
    }
  }
#endif
  const std::error_condition condition = error.default_error_condition();
  if (condition == std::errc::read_only_file_system) {
    return system_cause::read_only;
  }
  if (condition == std::errc::no_space_on_device) {
    return system_cause::disk_full;
  }
#ifdef EDQUOT
  // std::errc has no name for an exceeded quota, so its errno value is compared.
  if (error.category() == std::generic_category() && error.value() == EDQUOT) {
    return system_cause::disk_full;
  }
#endif
  if (condition == std::errc::permission_denied ||
      condition == std::errc::operation_not_permitted) {
    return system_cause::permission_denied;
  }
  if (condition == std::errc::device_or_resource_busy || condition == std::errc::text_file_busy) {
    return system_cause::in_use;
  }
  if (condition == std::errc::filename_too_long) {
    return system_cause::too_long;
  }
  return system_cause::other;
}

}  // namespace quirefold
