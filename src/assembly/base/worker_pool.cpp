/*
 * Runs the tasks of several queues on one shared set of threads, with one mutex and one condition
 * variable for the pool and its queues. A submitted task gets a pool-wide number and waits in its
 * queue until a pool thread runs it, or the caller that waits for it does, so work goes on even
 * where no thread could be started. Bytes a task claims count against its queue's budget while it
 * runs and, once it is done, until its user releases them. Queues register with the pool and must
 * be gone before it is destroyed.
 */
#include "assembly/base/worker_pool.h"

#include "assembly/base/interruption.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <iterator>
#include <utility>

namespace quirefold {

struct pool_task_state {
  enum class stage { waiting, running, done };
  task_queue* queue = nullptr;
  std::uint64_t number = 0;  // the order it was given in, in the whole pool
  // Emptied when the task starts, is dropped or its queue stops.
  std::function<void()> work;
  stage now = stage::waiting;
  // Kept here for await(), which rethrows it to the waiter.
  std::exception_ptr failure;
  std::uint64_t held = 0;  // of its queue's budget
};

namespace {

using stage = pool_task_state::stage;

// The task running on this thread, whose claims these are.
thread_local pool_task_state* running_here = nullptr;

}  // namespace

worker_pool::worker_pool(unsigned threads) : most_threads_(threads) {}

worker_pool::~worker_pool() {
  assert(queues_.empty());
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Joined without the lock, which the threads need to see stopping_ and leave.
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

unsigned worker_pool::threads() const {
  const std::lock_guard lock(mutex_);
  return static_cast<unsigned>(threads_.size());
}

// Needs the lock held. Counts a queue once: with at most 8 threads, queues of 3 and then 8 at once
// raise wanted_ to 3 and then to 8, not 11.
void worker_pool::start(task_queue& queue) {
  if (queue.asked_) {
    return;
  }
  // Each queue's tasks find a thread while the others' run: the checks
  // beside the recognizers, as they would on threads of their own.
  queue.asked_ = true;
  wanted_ = std::min(most_threads_, wanted_ + std::min(queue.limits_.at_once, most_threads_));
  const unsigned wanted = wanted_;
  if (refused_ || threads_.size() >= wanted) {
    return;
  }
  // They wait for the lock this thread holds, then for tasks.
  const auto asked = static_cast<unsigned>(wanted - threads_.size());
  std::vector<std::thread> more = start_threads(asked, [this] { work(); });
  // One shortfall ends the attempts: later queues make do with the threads there are.
  refused_ = more.size() < asked;
  std::move(more.begin(), more.end(), std::back_inserter(threads_));
}

// Only the front of a queue is looked at, as numbers rise within it; the lowest number among the
// queues goes first. Whether a queue may start depends on the calling thread too.
pool_task worker_pool::next_task() const {
  pool_task next;
  for (const task_queue* queue : queues_) {
    if (queue->may_start() && (next == nullptr || queue->waiting_.front()->number < next->number)) {
      next = queue->waiting_.front();
    }
  }
  return next;
}

void worker_pool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    pool_task next;
    changed_.wait(lock, [&] { return stopping_ || (next = next_task()) != nullptr; });
    if (stopping_) {
      return;
    }
    // Noted before run() gives up the lock, so that no other queue that keeps its threads takes
    // this one as well.
    std::vector<std::thread::id>& kept = next->queue->threads_;
    const auto here = std::this_thread::get_id();
    if (next->queue->keeps_threads() && std::find(kept.begin(), kept.end(), here) == kept.end()) {
      kept.push_back(here);
      kept_.push_back(here);
    }
    run(lock, next, {});
  }
}

// Entered and left with the lock held, which is given up only around the work itself. `instead`,
// where given, runs in place of the task's own work.
void worker_pool::run(std::unique_lock<std::mutex>& lock, const pool_task& task,
                      const std::function<void()>& instead) {
  task_queue& queue = *task->queue;
  queue.waiting_.erase(std::find(queue.waiting_.begin(), queue.waiting_.end(), task));
  queue.running_.push_back(task.get());
  task->now = stage::running;
  std::function<void()> work = std::move(task->work);
  lock.unlock();
  std::exception_ptr failure;
  // A task may wait for another and so run it on this same thread; the outer one is put back
  // afterwards, so that its later claims are its own.
  pool_task_state* const outer = std::exchange(running_here, task.get());
  try {
    if (instead) {
      instead();
    } else {
      work();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  running_here = outer;
  // What the work took with it goes before its user hears it is done.
  work = nullptr;
  lock.lock();
  std::erase(queue.running_, task.get());
  if (instead) {
    // What it made went to the waiter, who holds it from now on.
    queue.held_ -= std::exchange(task->held, 0);
  } else if (task->held > 0) {
    queue.holding_.push_back(task);
  }
  task->failure = failure;
  task->now = stage::done;
  changed_.notify_all();
}

task_queue::task_queue(worker_pool& pool, queue_limits limits) : pool_(pool), limits_(limits) {
  const std::lock_guard lock(pool_.mutex_);
  pool_.queues_.push_back(this);
}

task_queue::~task_queue() {
  stop();
  const std::lock_guard lock(pool_.mutex_);
  std::erase(pool_.queues_, this);
}

// Tasks not yet started become done without having run; those running are waited for, and their
// blocked claims return false.
void task_queue::stop() {
  std::vector<std::function<void()>> dropped;  // destroyed without the lock
  std::unique_lock lock(pool_.mutex_);
  stopping_ = true;
  for (const pool_task& task : waiting_) {
    dropped.push_back(std::move(task->work));
    task->now = stage::done;
  }
  waiting_.clear();
  pool_.changed_.notify_all();
  pool_.changed_.wait(lock, [this] { return running_.empty(); });
}

// Starts the threads on first use; 0 when none could be started.
unsigned task_queue::workers() {
  const std::lock_guard lock(pool_.mutex_);
  pool_.start(*this);
  return std::min(static_cast<unsigned>(pool_.threads_.size()), limits_.at_once);
}

pool_task task_queue::submit(std::function<void()> work) {
  auto task = std::make_shared<pool_task_state>();
  task->queue = this;
  // Counts as done at once, so that a wait for it returns, though its work never runs.
  if (stopping_) {
    task->now = stage::done;
    return task;
  }
  task->work = std::move(work);
  {
    const std::lock_guard lock(pool_.mutex_);
    task->number = pool_.given_++;
    pool_.start(*this);
    waiting_.push_back(task);
  }
  pool_.changed_.notify_all();
  return task;
}

void task_queue::wait(const pool_task& task, const std::function<void()>& instead) {
  await(task, instead, nullptr);
}

bool task_queue::wait_for(const pool_task& task, std::chrono::milliseconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  return await(task, {}, &deadline);
}

void task_queue::wait_interruptibly(const pool_task& task) {
  // A stop is noticed between waits of 100 ms, but not while this thread runs the task itself. The
  // task stays in its queue when this throws.
  while (!wait_for(task, std::chrono::milliseconds(100))) {
    throw_if_interrupted();
  }
}

// With 4 workers, 6 tasks. With none the waiter runs the tasks itself, one after another.
size_t task_queue::most_in_flight() {
  const unsigned threads = workers();
  return threads == 0 ? 1 : size_t{threads} + 2;
}

bool task_queue::await(const pool_task& task, const std::function<void()>& instead,
                       const std::chrono::steady_clock::time_point* deadline) {
  std::unique_lock lock(pool_.mutex_);
  // The waiter asks neither for budget nor for a kept thread, only for room under at_once: it
  // would otherwise wait for a task that no thread may take.
  const auto startable = [&] {
    return task->now == stage::waiting && running_.size() < limits_.at_once;
  };
  while (task->now != stage::done) {
    if (startable()) {
      // The deadline does not cut this short: a task started here is run to its end.
      pool_.run(lock, task, instead);
    } else if (deadline == nullptr) {
      pool_.changed_.wait(lock);
    } else if (pool_.changed_.wait_until(lock, *deadline) == std::cv_status::timeout &&
               task->now != stage::done && !startable()) {
      return false;
    }
  }
  if (task->failure) {
    // The rethrown failure reaches the caller without the lock, so its handler can call the queue.
    lock.unlock();
    std::rethrow_exception(task->failure);
  }
  return true;
}

bool task_queue::done(const pool_task& task) const {
  const std::lock_guard lock(pool_.mutex_);
  return task->now == stage::done;
}

// Takes back a task only while it waits; one running or done is left as it is, with false.
bool task_queue::drop(const pool_task& task) {
  std::function<void()> dropped;  // destroyed without the lock
  const std::lock_guard lock(pool_.mutex_);
  if (task->now != stage::waiting) {
    return false;
  }
  std::erase(waiting_, task);
  dropped = std::move(task->work);
  task->now = stage::done;
  pool_.changed_.notify_all();
  return true;
}

size_t task_queue::waiting() const {
  const std::lock_guard lock(pool_.mutex_);
  return waiting_.size();
}

// Needs the lock held. The second half of the budget test matters for a budget of 0, where held_
// is never below it: one task may then start when nothing is held or running.
bool task_queue::may_start() const {
  // Where the budget is spent, a task would only wait for it: its thread
  // goes to the other queues' tasks meanwhile.
  return !waiting_.empty() && !stopping_ && running_.size() < limits_.at_once &&
         (held_ < limits_.budget || (running_.empty() && holding_.empty() && run_held_ == 0)) &&
         may_run_here();
}

// A queue of 2 at once in a pool of 8 stays on the same 2 threads; one that may fill the pool runs
// on whichever is free.
bool task_queue::keeps_threads() const { return limits_.at_once < pool_.most_threads_; }

bool task_queue::may_run_here() const {
  if (!keeps_threads()) {
    return true;
  }
  const auto here = std::this_thread::get_id();
  if (std::find(threads_.begin(), threads_.end(), here) != threads_.end()) {
    return true;
  }
  // A thread new to this queue joins while there is room, unless a queue that keeps its threads
  // has it already.
  return threads_.size() < limits_.at_once &&
         std::find(pool_.kept_.begin(), pool_.kept_.end(), here) == pool_.kept_.end();
}

// Searched by number, since a waiter can start a task out of turn and running_ is in order of
// starting.
const pool_task_state* task_queue::oldest_running() const {
  const auto oldest = std::min_element(
      running_.begin(), running_.end(),
      [](const pool_task_state* a, const pool_task_state* b) { return a->number < b->number; });
  return oldest == running_.end() ? nullptr : *oldest;
}

// With task 3 done but not released, task 4 may not go beyond the budget even as the oldest
// running: releasing 3 lets it.
bool task_queue::may_exceed(const pool_task_state* task) const {
  return oldest_running() == task && run_held_ == 0 &&
         std::none_of(holding_.begin(), holding_.end(),
                      [task](const pool_task& done) { return done->number < task->number; });
}

void task_queue::add_held(std::uint64_t bytes) {
  held_ += bytes;
  peak_held_ = std::max(peak_held_, held_);
}

// Called from within a task of this queue. `bytes` is the task's new total, not an addition: with
// a budget of 100, 70 held and 10 of them its own, a claim of 50 asks for 40 more and waits. False
// when the queue stops, with nothing added.
bool task_queue::claim(std::uint64_t bytes) {
  pool_task_state* const task = running_here;
  assert(task != nullptr && task->queue == this);
  std::unique_lock lock(pool_.mutex_);
  pool_.changed_.wait(lock, [&] {
    if (stopping_ || bytes <= task->held) {
      return true;
    }
    const std::uint64_t more = bytes - task->held;
    // The oldest task in flight never waits, unless the run holds bytes
    // of its own: its user waits for it, and what it holds beyond the
    // budget is the one task allowed.
    return (held_ <= limits_.budget && more <= limits_.budget - held_) || may_exceed(task);
  });
  if (stopping_) {
    return false;
  }
  if (bytes > task->held) {
    add_held(bytes - task->held);
    task->held = bytes;
  }
  return true;
}

// Sets what the running task holds to exactly `bytes`, up or down, without waiting for the budget.
void task_queue::hold(std::uint64_t bytes) {
  pool_task_state* const task = running_here;
  assert(task != nullptr && task->queue == this);
  {
    const std::lock_guard lock(pool_.mutex_);
    // The old amount goes first, so that the peak does not count both.
    held_ -= std::exchange(task->held, bytes);
    add_held(bytes);
  }
  pool_.changed_.notify_all();
}

// Until this is called, a finished task's bytes can keep other tasks from starting or claiming.
void task_queue::release(const pool_task& task) {
  {
    const std::lock_guard lock(pool_.mutex_);
    held_ -= std::exchange(task->held, 0);
    std::erase(holding_, task);
  }
  pool_.changed_.notify_all();
}

// Keeps the largest amount, not the sum: 40 and then 30 stays 40. It never waits, and while it is
// above 0 no task may exceed the budget.
void task_queue::hold_for_run(std::uint64_t bytes) {
  const std::lock_guard lock(pool_.mutex_);
  if (bytes > run_held_) {
    add_held(bytes - run_held_);
    run_held_ = bytes;
  }
}

void task_queue::let_go_for_run() {
  {
    const std::lock_guard lock(pool_.mutex_);
    held_ -= std::exchange(run_held_, 0);
  }
  pool_.changed_.notify_all();
}

std::uint64_t task_queue::peak_held() const {
  const std::lock_guard lock(pool_.mutex_);
  return peak_held_;
}

}  // namespace quirefold
