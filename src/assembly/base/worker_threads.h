#pragma once

// Threads for the work a run does beside its own: as many as asked for, or
// as the system starts where it refuses more (a user's process limit).

#include <functional>
#include <thread>
#include <vector>

namespace quirefold {

// The cores the system reports, at least one.
unsigned core_count();

// Up to `count` threads each running `work`: fewer, or none, where the
// system will not start them, which the caller then does without.
std::vector<std::thread> start_threads(unsigned count, const std::function<void()>& work);

}  // namespace quirefold
