#include "assembly/kinds/picture_decoding.h"

#include "assembly/base/failure.h"
#include "assembly/base/interruption.h"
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

picture_decoding::picture_decoding(worker_pool& pool, QStringList entries, picture_storage storage,
                                   std::uint64_t budget)
    : entries_(std::move(entries)), storage_(storage), queue_(pool, {.budget = budget}) {}

picture_decoding::~picture_decoding() { queue_.stop(); }

void picture_decoding::reached(qsizetype index) {
  current_ = index;
  if (workers_ == 0) {
    return;
  }
  // Earlier entries' work goes, done or not begun; one still in flight
  // goes at a later call, once it is done.
  while (!slots_.empty() && slots_.front().made->index < index &&
         (queue_.drop(slots_.front().task) || queue_.done(slots_.front().task))) {
    queue_.release(slots_.front().task);
    slots_.pop_front();
  }
  const qsizetype last = std::min(entries_.size() - 1, index + static_cast<qsizetype>(workers_));
  for (scheduled_ = std::max(scheduled_, index); scheduled_ <= last; ++scheduled_) {
    auto made = std::make_shared<job>();
    made->index = scheduled_;
    pool_task task = queue_.submit([this, made] {
      prepare(*made);
      // What it holds from now on is its result.
      queue_.hold(made->file.size() + (made->stored ? bytes_of(*made->stored) : 0));
    });
    slots_.push_back({std::move(made), std::move(task)});
  }
}

void picture_decoding::prepare(job& made) {
  // Only regular files: opening a named pipe would wait for a writer. The
  // run itself refuses every other entry.
  const QFileInfo info(entries_[made.index]);
  if (!info.isFile() || info.size() > max_file_ahead) {
    return;
  }
  const auto file_bytes = static_cast<std::uint64_t>(info.size());
  if (!queue_.claim(file_bytes)) {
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
  // Read straight into the job's bytes: a second copy would stay for the
  // whole decoding, uncounted.
  made.file.resize(static_cast<size_t>(info.size()));
  std::memcpy(made.file.data(), head_bytes.data(), head_bytes.size());
  const qint64 rest = file.read(reinterpret_cast<char*>(made.file.data()) + head_bytes.size(),
                                info.size() - static_cast<qint64>(head_bytes.size()));
  if (rest < 0 || static_cast<size_t>(rest) + head_bytes.size() != made.file.size()) {
    made.file.clear();
    return;
  }
  made.decoded = true;
  // The decoder says what the picture takes once it knows its size, and
  // waits here until that fits.
  const picture_memory_claim memory([&](std::uint64_t bytes) {
    if (!queue_.claim(file_bytes + bytes)) {
      throw run_interrupted();
    }
  });
  try {
    made.stored = prepare_picture(made.file, storage_);
  } catch (const std::exception& failure) {
    made.reason = QString::fromUtf8(failure.what());
  }
}

stored_picture picture_decoding::take(std::span<const unsigned char> file) {
  // The run may wait below for a worker, which must not wait for the run.
  entry_done();
  // The workers start at the first picture of these kinds: a folder of
  // JPEGs and PNGs wakes none of them for each entry. With none, the run
  // decodes each picture itself.
  if (!started_) {
    started_ = true;
    workers_ = entries_.isEmpty() ? 0 : queue_.workers();
    reached(current_);
  }
  const auto place = std::find_if(slots_.begin(), slots_.end(),
                                  [this](const slot& s) { return s.made->index == current_; });
  if (place == slots_.end()) {
    return prepare_picture(file, storage_);
  }
  const slot current = std::move(*place);
  slots_.erase(place);
  // Not begun: this thread does it, as a worker would, in the budget, as
  // the oldest in flight, which never waits.
  std::optional<stored_picture> made_here;
  try {
    queue_.wait(current.task, [&] {
      const picture_memory_claim memory(
          [&](std::uint64_t bytes) { queue_.claim(file.size() + bytes); });
      made_here = prepare_picture(file, storage_);
    });
  } catch (...) {
    queue_.release(current.task);
    throw;
  }
  queue_.release(current.task);
  if (made_here) {
    return std::move(*made_here);
  }
  job& made = *current.made;
  if (made.decoded && made.file.size() == file.size() &&
      std::memcmp(made.file.data(), file.data(), file.size()) == 0) {
    if (!made.stored) {
      fail(made.reason);
    }
    return std::move(*made.stored);
  }
  // Of no use (the file changed since it was read ahead): made here.
  return prepare_picture(file, storage_);
}

}  // namespace quirefold
