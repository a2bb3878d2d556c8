#include "linux_thread_limit.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace quirefold::testing {

namespace {

std::atomic<int> starts_left{-1};  // -1: no limit of ours
std::atomic<int> starts_refused{0};

}  // namespace

thread_limit::thread_limit(int allowed) {
  starts_refused = 0;
  starts_left = allowed;
}

thread_limit::~thread_limit() { starts_left = -1; }

int thread_limit::refused() const { return starts_refused; }

}  // namespace quirefold::testing

// Defined in the test program, so that every library's start of a thread
// (std::thread's in libstdc++ among them) comes here before the system's.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) noexcept {
  using namespace quirefold::testing;
  using create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto system_create = reinterpret_cast<create>(dlsym(RTLD_NEXT, "pthread_create"));
  for (int left = starts_left; left >= 0;) {
    if (left == 0) {
      ++starts_refused;
      return EAGAIN;
    }
    if (starts_left.compare_exchange_weak(left, left - 1)) {
      break;
    }
  }
  return system_create(thread, attributes, start, argument);
}
