// The run's one pool of threads: each queue's tasks run once and are waited
// for in order, on as many threads as the system starts or on the waiter's
// own, within the queue's limit and budget, and a stop drops what has not
// begun.

#include "assembly/base/worker_pool.h"

#include "linux_thread_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quirefold::testing {
namespace {

// What the tasks of a test tell it, and a gate they wait at until it opens.
struct meeting {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  bool open = false;

  void arrive() {
    {
      const std::lock_guard lock(mutex);
      most = std::max(most, ++running);
    }
    changed.notify_all();
  }
  void arrive_and_wait() {
    arrive();
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return open; });
    --running;
  }
  void wait_until_running(int count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return running == count; });
  }
  void open_gate() {
    {
      const std::lock_guard lock(mutex);
      open = true;
    }
    changed.notify_all();
  }
};

class worker_pool_of : public ::testing::TestWithParam<unsigned> {};

TEST_P(worker_pool_of, runs_every_task_once_and_hands_the_results_back_in_order) {
  worker_pool pool(GetParam());
  task_queue queue(pool);
  constexpr int count = 40;
  std::vector<int> results(count, -1);
  std::vector<int> runs(count, 0);
  std::vector<pool_task> tasks;
  for (int n = 0; n < count; ++n) {
    tasks.push_back(queue.submit([&, n] {
      ++runs[n];
      results[n] = n * n;
    }));
  }
  for (int n = 0; n < count; ++n) {
    queue.wait(tasks[n]);
    EXPECT_EQ(results[n], n * n) << n;
    EXPECT_EQ(runs[n], 1) << n;
    EXPECT_TRUE(queue.done(tasks[n]));
  }
  EXPECT_LE(pool.threads(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(threads, worker_pool_of, ::testing::Values(1u, 2u, 4u, 16u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return std::to_string(info.param);
                         });

// Each queue asks for its threads at its first task, as many as it runs at
// once: together, and no more than the pool's.
TEST(worker_pool, starts_threads_at_a_queue_s_first_task_as_many_as_it_runs_at_once) {
  worker_pool pool(8);
  task_queue one(pool, {.at_once = 1});
  task_queue two(pool, {.at_once = 2});
  task_queue any(pool);
  EXPECT_EQ(pool.threads(), 0u);
  one.wait(one.submit([] {}));
  EXPECT_EQ(pool.threads(), 1u);
  EXPECT_EQ(one.workers(), 1u);
  EXPECT_EQ(two.workers(), 2u);
  EXPECT_EQ(pool.threads(), 3u);
  two.wait(two.submit([] {}));
  EXPECT_EQ(pool.threads(), 3u);
  EXPECT_EQ(any.workers(), 8u);
  EXPECT_EQ(pool.threads(), 8u);
}

// As a user limited to few processes runs it: the threads that started
// do the work, and where none did, the waiter does it on its own thread.
class worker_pool_with_few_threads : public ::testing::TestWithParam<int> {};

TEST_P(worker_pool_with_few_threads, runs_every_task_on_the_threads_the_system_starts) {
  const int allowed = GetParam();
  const thread_limit limit(allowed);
  worker_pool pool(4);
  task_queue queue(pool);
  EXPECT_EQ(queue.workers(), static_cast<unsigned>(allowed));
  EXPECT_GT(limit.refused(), 0);
  std::vector<std::thread::id> ran_on(6);
  std::vector<pool_task> tasks;
  for (std::thread::id& id : ran_on) {
    tasks.push_back(queue.submit([&id] { id = std::this_thread::get_id(); }));
  }
  for (size_t n = 0; n < tasks.size(); ++n) {
    queue.wait(tasks[n]);
    EXPECT_NE(ran_on[n], std::thread::id()) << n;
    if (allowed == 0) {
      EXPECT_EQ(ran_on[n], std::this_thread::get_id()) << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(started, worker_pool_with_few_threads, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "_threads";
                         });

// A task's failure goes to whoever waits for it, and to no other task,
// whether a worker ran it or the waiter did.
class worker_pool_failure : public ::testing::TestWithParam<int> {};

TEST_P(worker_pool_failure, is_thrown_to_whoever_waits_for_the_task) {
  const thread_limit limit(GetParam());
  worker_pool pool(4);
  task_queue queue(pool);
  int done = 0;
  const pool_task before = queue.submit([&] { ++done; });
  const pool_task failing = queue.submit([] { throw std::runtime_error("page 2 is cut short"); });
  const pool_task after = queue.submit([&] { ++done; });
  queue.wait(before);
  try {
    queue.wait(failing);
    ADD_FAILURE() << "the failure was not thrown";
  } catch (const std::runtime_error& failure) {
    EXPECT_EQ(std::string(failure.what()), "page 2 is cut short");
  }
  queue.wait(after);
  EXPECT_EQ(done, 2);
}

INSTANTIATE_TEST_SUITE_P(started, worker_pool_failure, ::testing::Values(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "_threads";
                         });

// A full queue keeps its other tasks waiting, and the pool's other threads
// run the other queues' tasks meanwhile.
TEST(worker_pool, runs_no_more_of_a_queue_s_tasks_at_once_than_its_limit) {
  worker_pool pool(4);
  task_queue limited(pool, {.at_once = 2});
  task_queue other(pool);
  meeting tasks;
  std::vector<pool_task> waited;
  for (int n = 0; n < 4; ++n) {
    waited.push_back(limited.submit([&] { tasks.arrive_and_wait(); }));
  }
  tasks.wait_until_running(2);
  EXPECT_EQ(limited.waiting(), 2u);
  meeting beside;
  other.submit([&] { beside.arrive_and_wait(); });
  beside.wait_until_running(1);  // on a thread of the pool: this one waits here
  beside.open_gate();
  tasks.open_gate();
  for (const pool_task& task : waited) {
    limited.wait(task);
  }
  EXPECT_EQ(tasks.most, 2);
}

// A stop drops the tasks not begun and waits for the one running, which
// sees it.
TEST(worker_pool, a_stopped_queue_drops_what_has_not_begun_and_waits_for_what_runs) {
  worker_pool pool(1);
  task_queue queue(pool);
  meeting first;
  bool saw_stop = false;
  int later_runs = 0;
  const pool_task running = queue.submit([&] {
    first.arrive();
    while (!queue.stopping()) {
      std::this_thread::yield();
    }
    saw_stop = true;
  });
  const pool_task not_begun = queue.submit([&] { ++later_runs; });
  first.wait_until_running(1);
  queue.stop();
  EXPECT_TRUE(saw_stop);
  EXPECT_TRUE(queue.done(running));
  EXPECT_TRUE(queue.done(not_begun));
  queue.wait(not_begun);
  EXPECT_EQ(later_runs, 0);
  const pool_task given_after = queue.submit([&] { ++later_runs; });
  queue.wait(given_after);
  EXPECT_EQ(later_runs, 0);
}

// The oldest task running may go beyond the budget, and holds the others
// back meanwhile; while the run holds bytes, even it waits.
TEST(worker_pool, holds_the_tasks_to_the_budget_but_for_the_oldest_running) {
  worker_pool pool(4);
  task_queue queue(pool, {.budget = 10});
  meeting oldest;
  bool claimed = false;
  const pool_task large = queue.submit([&] {
    claimed = queue.claim(100);
    oldest.arrive_and_wait();
    queue.hold(3);  // its result
  });
  oldest.wait_until_running(1);
  EXPECT_TRUE(claimed);
  const pool_task next = queue.submit([&] { claimed = queue.claim(5); });
  EXPECT_EQ(queue.waiting(), 1u);  // the budget is spent
  oldest.open_gate();
  queue.wait(large);
  queue.wait(next);
  EXPECT_TRUE(claimed);
  EXPECT_EQ(queue.peak_held(), 100u);
  queue.release(large);
  queue.release(next);

  queue.hold_for_run(5);
  meeting held_back;
  bool got = true;
  const pool_task waits = queue.submit([&] {
    held_back.arrive();
    got = queue.claim(50);
  });
  held_back.wait_until_running(1);
  EXPECT_FALSE(queue.done(waits));  // in its claim until the run lets go
  queue.let_go_for_run();
  queue.wait(waits);
  EXPECT_TRUE(got);
}

// A claim that waits for the budget gives up when its queue stops.
TEST(worker_pool, a_claim_waiting_for_the_budget_gives_up_at_a_stop) {
  worker_pool pool(2);
  task_queue queue(pool, {.budget = 10});
  queue.hold_for_run(5);
  meeting claiming;
  bool got = true;
  queue.submit([&] {
    claiming.arrive();
    got = queue.claim(50);
  });
  claiming.wait_until_running(1);
  queue.stop();
  EXPECT_FALSE(got);
}

}  // namespace
}  // namespace quirefold::testing
