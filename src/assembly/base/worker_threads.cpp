/*
 * Starts threads one by one until the system refuses, leaving the caller to join them.
 */
#include "assembly/base/worker_threads.h"

#include <algorithm>
#include <system_error>

namespace quirefold {

// hardware_concurrency() may give 0 where the count is unknown.
unsigned core_count() { return std::max(1u, std::thread::hardware_concurrency()); }

std::vector<std::thread> start_threads(unsigned count, const std::function<void()>& work) {
  std::vector<std::thread> threads;
  // Growing the vector later could throw while started threads are still unjoined, which would end
  // the program.
  threads.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the system gives no more
    }
  }
  return threads;
}

}  // namespace quirefold
