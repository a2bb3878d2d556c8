#pragma once

// A limit on the threads this process may start, as a user limited to few
// processes (`prlimit --nproc`) meets it: a start past the limit fails with
// EAGAIN, which std::thread throws as std::system_error. Linux holds root
// to no such limit, so the tests set their own.

namespace quirefold::testing {

class thread_limit {
 public:
  // From now on, `allowed` more threads start; any further start fails.
  explicit thread_limit(int allowed);
  thread_limit(const thread_limit&) = delete;
  thread_limit& operator=(const thread_limit&) = delete;
  // Threads start again as the system allows.
  ~thread_limit();

  // The starts refused so far.
  int refused() const;
};

}  // namespace quirefold::testing
