// A closing Windows console waits for the run to unwind: the wait that its
// handler makes, which Linux runs too.

#include "platform/stop_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quirefold::testing {
namespace {

TEST(stop_requests, a_closing_console_waits_until_the_run_has_unwound) {
  // Nothing has unwound: the wait gives up after its time.
  EXPECT_FALSE(wait_until_unwound(std::chrono::milliseconds(0)));
  bool seen = false;
  std::thread handler([&] { seen = wait_until_unwound(std::chrono::hours(1)); });
  run_unwound();
  handler.join();
  EXPECT_TRUE(seen);
  // Once over, it stays over: a close after the run ends it at once.
  EXPECT_TRUE(wait_until_unwound(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace quirefold::testing
