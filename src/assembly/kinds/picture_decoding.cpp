#include "assembly/kinds/picture_decoding.h"

#include "assembly/base/failure.h"
#include "assembly/readers/picture_decoders.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <exception>

namespace quirefold {

namespace {

// A file larger than this is left to the run's own reading, which maps it.
constexpr qint64 max_file_ahead = qint64{1} << 30;

unsigned worker_count() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace

picture_decoding::picture_decoding(QStringList entries, picture_storage storage)
    : entries_(std::move(entries)), storage_(storage) {
  if (entries_.isEmpty()) {
    return;
  }
  const unsigned count = worker_count();
  workers_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    workers_.emplace_back([this] { work(); });
  }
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

void picture_decoding::reached(qsizetype index) {
  if (workers_.empty()) {
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    current_ = index;
    // Finished slots of earlier entries go; one still in flight goes at a
    // later call, once its worker is done with it.
    while (!slots_.empty() && slots_.front().index < index && slots_.front().done) {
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

void picture_decoding::prepare(slot& job) const {
  // Only regular files: opening a named pipe would wait for a writer. The
  // run itself refuses every other entry.
  const QFileInfo info(entries_[job.index]);
  if (!info.isFile() || info.size() > max_file_ahead) {
    return;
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
  const QByteArray rest = file.readAll();
  job.file.reserve(static_cast<size_t>(head.size() + rest.size()));
  job.file.assign(head_bytes.begin(), head_bytes.end());
  job.file.insert(job.file.end(), rest.begin(), rest.end());
  job.decoded = true;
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
    // go of one in flight.
    const auto place = std::find_if(slots_.begin(), slots_.end(),
                                    [&](const slot& s) { return s.index == job.index; });
    if (place != slots_.end()) {
      job.done = true;
      *place = std::move(job);
    }
    changed_.notify_all();
  }
}

stored_picture picture_decoding::take(std::span<const unsigned char> file) {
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
      lock.unlock();
      if (!job.stored) {
        fail(job.reason);
      }
      return std::move(*job.stored);
    }
  }
  // Not begun (this thread does it, as a worker would), or of no use.
  if (place != slots_.end()) {
    slots_.erase(place);
  }
  lock.unlock();
  // The file changed since it was read ahead, or was never read ahead.
  return prepare_picture(file, storage_);
}

}  // namespace quirefold
