#pragma once

// What this process holds in memory now, from Linux's /proc; the only
// platform-specific code of the memory checks.

#include <cstdint>

namespace quirefold::testing {

// The resident set of this process now (not its peak), in bytes; 0 where
// the platform does not tell.
std::uint64_t resident_memory_bytes();

}  // namespace quirefold::testing
