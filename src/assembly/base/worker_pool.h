#pragma once

// The threads a run works on beside its own, shared by everything it hands
// over (the decoding ahead, the pixel checks, the text recognition), so
// that together they keep to the cores. Each user has a queue of its own:
// its tasks start in the order it gave them, as many at once as its limit
// lets, and the bytes they claim stay within its budget. The threads start
// at the first task, as many as the system starts; where it starts none,
// whoever waits for a task runs it, on its own thread.

#include "assembly/base/worker_threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quirefold {

class task_queue;
struct pool_task_state;

// A task handed to a queue, which its user keeps to wait for it.
using pool_task = std::shared_ptr<pool_task_state>;

class worker_pool {
 public:
  // At most `threads` threads, none before the first task.
  explicit worker_pool(unsigned threads = core_count());
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;
  // Stops and joins the threads; every queue has ended before.
  ~worker_pool();

  // The threads started so far.
  unsigned threads() const;

 private:
  friend class task_queue;
  void work();
  // Starts threads for `queue`'s tasks, at its first: as many as the
  // queues so far can run at once, within the pool's own number, unless
  // the system refused one before.
  void start(task_queue& queue);
  // The oldest task that may start now on this thread; null for none.
  pool_task next_task() const;
  // Runs `task` on this thread: its own work, or `instead` where given.
  void run(std::unique_lock<std::mutex>& lock, const pool_task& task,
           const std::function<void()>& instead);

  const unsigned most_threads_;
  mutable std::mutex mutex_;
  // Every change: a task given, begun or done, bytes let go, a stop.
  std::condition_variable changed_;
  std::vector<task_queue*> queues_;
  std::uint64_t given_ = 0;            // tasks given so far, which numbers them
  unsigned wanted_ = 0;                // by the queues that asked for threads
  std::vector<std::thread::id> kept_;  // by a queue of few tasks at once
  bool refused_ = false;               // the system started no more threads
  std::atomic<bool> stopping_ = false;
  std::vector<std::thread> threads_;
};

struct queue_limits {
  unsigned at_once = std::numeric_limits<unsigned>::max();  // tasks running
  // Bytes its tasks may claim together (claim()), but for the oldest
  // running one's.
  std::uint64_t budget = std::numeric_limits<std::uint64_t>::max();
};

class task_queue {
 public:
  explicit task_queue(worker_pool& pool, queue_limits limits = {});
  task_queue(const task_queue&) = delete;
  task_queue& operator=(const task_queue&) = delete;
  // stop().
  ~task_queue();

  // Drops the tasks not begun and waits for those running, which see
  // stopping() from now on; a claim waiting returns false.
  void stop();
  bool stopping() const { return stopping_; }

  // The threads that may run this queue's tasks at once, started now
  // where they were not: none where the system started none.
  unsigned workers();

  // Hands `work` to the pool; it runs once, or not at all if dropped.
  pool_task submit(std::function<void()> work);

  // Waits until `task` has run and throws what it threw. A task not begun
  // runs here, as `instead` where that is given (what that claims counts
  // as the task's until it ends, and then goes). A dropped task returns at
  // once.
  void wait(const pool_task& task, const std::function<void()>& instead = {});
  // The same, but gives up after `most` while the task runs elsewhere:
  // false then.
  bool wait_for(const pool_task& task, std::chrono::milliseconds most);
  // wait() for a task that runs elsewhere, from a run that may be asked to
  // stop meanwhile: the stop is seen within a tenth of a second, and
  // throws run_interrupted (interruption.h).
  void wait_interruptibly(const pool_task& task);

  // How many tasks a user who takes their results in order keeps in
  // flight: each worker's, and one more each being made and being taken;
  // one where the system started no worker, each then done as it is
  // waited for. Starts the workers, as workers() does.
  size_t most_in_flight();

  // Whether `task` has run (or was dropped).
  bool done(const pool_task& task) const;
  // Drops `task` where it has not begun; false where it has begun.
  bool drop(const pool_task& task);
  // The tasks not begun.
  size_t waiting() const;

  // The task running on this thread is to hold `bytes` in all of the
  // budget: waits until that fits, or the task is the oldest running and
  // nothing is held for the run. False, holding no more, when stopping.
  bool claim(std::uint64_t bytes);
  // The task running on this thread holds `bytes` from now on, more or
  // less than before, without waiting: what it leaves for its user.
  void hold(std::uint64_t bytes);
  // Lets go of what `task` holds.
  void release(const pool_task& task);
  // The user's own thread holds `bytes` of the budget (the most it said
  // since let_go_for_run()): no task but the run's goes beyond the budget.
  void hold_for_run(std::uint64_t bytes);
  void let_go_for_run();
  // The most bytes held at once.
  std::uint64_t peak_held() const;

 private:
  friend class worker_pool;
  // Whether the oldest task waiting may start on this thread of the pool.
  bool may_start() const;
  const pool_task_state* oldest_running() const;
  // Whether `task` may go beyond the budget: it is the oldest running, no
  // older task still holds what it made, and the run holds nothing.
  bool may_exceed(const pool_task_state* task) const;
  bool keeps_threads() const;
  // Whether this thread of the pool may run its tasks, as threads_ says.
  bool may_run_here() const;
  void add_held(std::uint64_t bytes);
  // wait() or wait_for(): no deadline for the one.
  bool await(const pool_task& task, const std::function<void()>& instead,
             const std::chrono::steady_clock::time_point* deadline);

  worker_pool& pool_;
  const queue_limits limits_;
  // All below under the pool's lock.
  bool asked_ = false;  // for the pool's threads
  // Where it runs fewer tasks at once than the pool has threads, the
  // threads that ran them, as many as it runs at once and none another
  // such queue keeps: its tasks keep to them, so that what they leave in a
  // thread's heap (a recognizer's pages) is used again there rather than
  // spread over every thread's.
  std::vector<std::thread::id> threads_;
  std::deque<pool_task> waiting_;
  std::vector<pool_task_state*> running_;
  // Done, and still holding bytes its user has not taken: older than any
  // task to start, and blocking younger ones' claims beyond the budget.
  std::vector<pool_task> holding_;
  std::uint64_t held_ = 0;  // by its tasks, and for the run
  std::uint64_t run_held_ = 0;
  std::uint64_t peak_held_ = 0;
  std::atomic<bool> stopping_ = false;
};

}  // namespace quirefold
