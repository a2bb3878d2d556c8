/*
 * Asks the operating system for this process's peak memory, with the platform's branch picked at
 * compile time and its figure brought to bytes.
 */
#include "peak_memory.h"

#if defined(_WIN32)
#include <psapi.h>
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

std::uint64_t peak_memory_bytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    return counters.PeakWorkingSetSize;
  }
  // A failed query gives 0, like an unknown platform.
  return 0;
#elif defined(__APPLE__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return std::uint64_t(usage.ru_maxrss);  // bytes on macOS
#elif defined(__unix__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return std::uint64_t(usage.ru_maxrss) * 1024;  // kilobytes elsewhere
#else
  return 0;
#endif
}
