#include "linux_memory.h"

#if defined(__linux__)
#include <unistd.h>

#include <fstream>
#endif

namespace quirefold::testing {

std::uint64_t resident_memory_bytes() {
#if defined(__linux__)
  // statm counts in pages: total size, then the resident set.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  const long page = sysconf(_SC_PAGESIZE);
  if (!(statm >> size >> resident) || page <= 0) {
    return 0;
  }
  return resident * std::uint64_t(page);
#else
  return 0;
#endif
}

}  // namespace quirefold::testing
