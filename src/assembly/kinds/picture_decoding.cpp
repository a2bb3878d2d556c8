#include "assembly/kinds/picture_decoding.h"

#include "assembly/base/failure.h"
#include "assembly/base/interruption.h"
#include "assembly/base/worker_threads.h"
#include "assembly/readers/picture_decoders.h"
#include "assembly/readers/picture_memory.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <exception>

namespace quirefold {

namespace {

// A file larger than this is left to the run's own reading, which maps it.
constexpr qint64 max_file_ahead = qint64{1} << 30;

std::uint64_t bytes_of(const stored_picture& stored) {
  return stored.colour.size() + stored.alpha.size() + stored.icc.size() + stored.jpeg_file.size();
}

}  // namespace

picture_decoding::picture_decoding(QStringList entries, picture_storage storage,
                                   std::uint64_t budget)
    : entries_(std::move(entries)), storage_(storage), budget_(budget) {}

void picture_decoding::start_workers() {
  started_ = true;
  if (entries_.isEmpty()) {
    return;
  }
  // With none, the run decodes each picture itself.
  workers_ = start_threads(core_count(), [this] { work(); });
}

picture_decoding::~picture_decoding() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) {
    worker.join();
  }
}

void picture_decoding::hold_for_run(std::uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  if (bytes > run_held_) {
    held_ += bytes - run_held_;
    run_held_ = bytes;
    peak_held_ = std::max(peak_held_, held_);
  }
}

void picture_decoding::entry_done() {
  {
    const std::lock_guard lock(mutex_);
    held_ -= run_held_;
    run_held_ = 0;
  }
  changed_.notify_all();
}

std::uint64_t picture_decoding::peak_held() const {
  const std::lock_guard lock(mutex_);
  return peak_held_;
}

void picture_decoding::let_go(const slot& job) {
  held_ -= job.held;
  changed_.notify_all();
}

bool picture_decoding::claim(std::unique_lock<std::mutex>& lock, qsizetype index,
                             std::uint64_t bytes) {
  const auto place = [&] {
    return std::find_if(slots_.begin(), slots_.end(),
                        [&](const slot& s) { return s.index == index; });
  };
  changed_.wait(lock, [&] {
    if (stopping_) {
      return true;
    }
    const auto job = place();
    if (job == slots_.end() || bytes <= job->held) {
      return true;
    }
    // The oldest picture in flight never waits: the run waits for it, and
    // what it holds beyond the budget is the one picture allowed.
    const auto oldest = std::find_if(slots_.begin(), slots_.end(),
                                     [](const slot& s) { return s.started && !s.done; });
    // Nor does it, while the run holds a picture of its own.
    return held_ + (bytes - job->held) <= budget_ || (oldest == job && run_held_ == 0);
  });
  const auto job = place();
  if (stopping_ || job == slots_.end()) {
    return false;
  }
  if (bytes > job->held) {
    held_ += bytes - job->held;
    job->held = bytes;
    peak_held_ = std::max(peak_held_, held_);
  }
  return true;
}

void picture_decoding::reached(qsizetype index) {
  {
    const std::lock_guard lock(mutex_);
    current_ = index;
    if (workers_.empty()) {
      return;
    }
    // Finished slots of earlier entries go; one still in flight goes at a
    // later call, once its worker is done with it.
    while (!slots_.empty() && slots_.front().index < index && slots_.front().done) {
      let_go(slots_.front());
      slots_.pop_front();
    }
    const qsizetype last =
        std::min(entries_.size() - 1, index + static_cast<qsizetype>(workers_.size()));
    for (scheduled_ = std::max(scheduled_, index); scheduled_ <= last; ++scheduled_) {
      slots_.emplace_back().index = scheduled_;
    }
  }
  changed_.notify_all();
}

void picture_decoding::prepare(slot& job) {
  // Only regular files: opening a named pipe would wait for a writer. The
  // run itself refuses every other entry.
  const QFileInfo info(entries_[job.index]);
  if (!info.isFile() || info.size() > max_file_ahead) {
    return;
  }
  const auto file_bytes = static_cast<std::uint64_t>(info.size());
  {
    std::unique_lock lock(mutex_);
    if (!claim(lock, job.index, file_bytes)) {
      return;
    }
  }
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) {
    return;
  }
  const QByteArray head = file.read(static_cast<qint64>(picture_signature_size));
  const auto head_bytes = std::span(reinterpret_cast<const unsigned char*>(head.data()),
                                    static_cast<size_t>(head.size()));
  if (decoder_of(head_bytes) == nullptr) {
    return;
  }
  // Read straight into the job's bytes: a second copy would stay for the
  // whole decoding, uncounted.
  job.file.resize(static_cast<size_t>(info.size()));
  std::memcpy(job.file.data(), head_bytes.data(), head_bytes.size());
  const qint64 rest = file.read(reinterpret_cast<char*>(job.file.data()) + head_bytes.size(),
                                info.size() - static_cast<qint64>(head_bytes.size()));
  if (rest < 0 || static_cast<size_t>(rest) + head_bytes.size() != job.file.size()) {
    job.file.clear();
    return;
  }
  job.decoded = true;
  // The decoder says what the picture takes once it knows its size, and
  // waits here until that fits.
  const picture_memory_claim memory([&](std::uint64_t bytes) {
    std::unique_lock lock(mutex_);
    if (!claim(lock, job.index, file_bytes + bytes)) {
      throw run_interrupted();
    }
  });
  try {
    job.stored = prepare_picture(job.file, storage_);
  } catch (const std::exception& failure) {
    job.reason = QString::fromUtf8(failure.what());
  }
}

void picture_decoding::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] {
      return stopping_ || std::any_of(slots_.begin(), slots_.end(),
                                      [](const slot& job) { return !job.started; });
    });
    if (stopping_) {
      return;
    }
    const auto next =
        std::find_if(slots_.begin(), slots_.end(), [](const slot& job) { return !job.started; });
    next->started = true;
    slot job;
    job.index = next->index;
    job.started = true;
    lock.unlock();
    prepare(job);
    lock.lock();
    // Its slot stays until it is done: neither reached() nor take() lets
    // go of one in flight. What it holds from now on is its result.
    const auto place = std::find_if(slots_.begin(), slots_.end(),
                                    [&](const slot& s) { return s.index == job.index; });
    if (place != slots_.end()) {
      const std::uint64_t result = job.file.size() + (job.stored ? bytes_of(*job.stored) : 0);
      held_ = held_ - place->held + result;
      peak_held_ = std::max(peak_held_, held_);
      job.held = result;
      job.done = true;
      *place = std::move(job);
    }
    changed_.notify_all();
  }
}

stored_picture picture_decoding::take(std::span<const unsigned char> file) {
  // The run may wait below for a worker, which must not wait for the run.
  entry_done();
  // The workers start at the first picture of these kinds: a folder of
  // JPEGs and PNGs wakes none of them for each entry.
  if (!started_) {
    start_workers();
    reached(current_);
  }
  std::unique_lock lock(mutex_);
  const auto find = [this] {
    return std::find_if(slots_.begin(), slots_.end(),
                        [this](const slot& s) { return s.index == current_; });
  };
  auto place = find();
  if (place != slots_.end() && place->started) {
    changed_.wait(lock, [&] {
      place = find();
      return place == slots_.end() || place->done;
    });
    if (place != slots_.end() && place->decoded && place->file.size() == file.size() &&
        std::memcmp(place->file.data(), file.data(), file.size()) == 0) {
      slot job = std::move(*place);
      slots_.erase(place);
      let_go(job);
      lock.unlock();
      if (!job.stored) {
        fail(job.reason);
      }
      return std::move(*job.stored);
    }
    // Of no use (the file changed since it was read ahead): made here.
    if (place != slots_.end()) {
      let_go(*place);
      slots_.erase(place);
      place = slots_.end();
    }
  }
  if (place == slots_.end()) {
    lock.unlock();
    return prepare_picture(file, storage_);
  }
  // Not begun: this thread does it, as a worker would, in the budget, as
  // the oldest in flight, which never waits.
  place->started = true;
  const qsizetype index = current_;
  lock.unlock();
  std::optional<stored_picture> stored;
  std::exception_ptr failed;
  {
    const picture_memory_claim memory([&](std::uint64_t bytes) {
      std::unique_lock claiming(mutex_);
      claim(claiming, index, file.size() + bytes);
    });
    try {
      stored = prepare_picture(file, storage_);
    } catch (...) {
      failed = std::current_exception();
    }
  }
  lock.lock();
  place = find();
  if (place != slots_.end()) {
    let_go(*place);
    slots_.erase(place);
  }
  lock.unlock();
  if (failed) {
    std::rethrow_exception(failed);
  }
  return std::move(*stored);
}

}  // namespace quirefold
