#pragma once

// The pictures that are decoded here (WebP, HEIF, JPEG XL), decoded and
// stored ahead of the run on the other cores: decoding is nearly all of
// their work, and a run of such pictures would use one core only. The run
// takes them in its own order. What the work ahead holds (the files read,
// the pictures being decoded, the results not taken yet) stays within a
// budget of bytes, whatever the number of cores; a picture larger than the
// budget is decoded alone. Only the decoding leaves the run's thread; the
// workers read files with Qt Core and call no MuPDF.

#include "assembly/base/worker_pool.h"
#include "assembly/encoding/picture_storage.h"

#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quirefold {

// The bytes the work ahead may hold at once, besides the one picture that
// the run waits for: with the run's own memory, a run stays under 256 MiB
// and that picture. Less than a 12-megapixel HEIF photo takes while it is
// decoded (175 MiB), so that two such are never decoded at once.
inline constexpr std::uint64_t default_decoding_budget = std::uint64_t{160} << 20;

class picture_decoding {
 public:
  // `entries` in the run's order; none is read before reached() comes
  // near it, nor before the first picture is taken. An empty list decodes
  // each picture when it is taken. Runs on `pool`'s threads, as many at
  // once as it has; on none, the run decodes each picture itself.
  explicit picture_decoding(worker_pool& pool, QStringList entries = {},
                            picture_storage storage = picture_storage::compact,
                            std::uint64_t budget = default_decoding_budget);
  picture_decoding(const picture_decoding&) = delete;
  picture_decoding& operator=(const picture_decoding&) = delete;
  // Waits for the pictures in flight; those not started are dropped.
  ~picture_decoding();

  picture_storage storage() const { return storage_; }

  // The run is at entry `index`: what came before is let go, and the next
  // entries are started.
  void reached(qsizetype index);

  // The current entry's picture, whose bytes are `file`: the one made
  // ahead where its bytes are the same, else made here and now. Throws
  // what its decoding threw.
  stored_picture take(std::span<const unsigned char> file);

  // The run's own thread decodes a picture of `bytes` (one it reduces, one
  // MuPDF decodes): counted until entry_done(), and while it is held no
  // worker goes beyond the budget.
  void hold_for_run(std::uint64_t bytes) { queue_.hold_for_run(bytes); }
  void entry_done() { queue_.let_go_for_run(); }

  // The most bytes the work ahead held at once, as it counts them.
  std::uint64_t peak_held() const { return queue_.peak_held(); }

 private:
  // One entry's work ahead, the task's own until the task is done.
  struct job {
    qsizetype index = 0;
    bool decoded = false;  // false: not of these kinds, or unreadable
    std::vector<unsigned char> file;
    std::optional<stored_picture> stored;
    QString reason;  // why decoding failed, as the user reads it
  };
  struct slot {
    std::shared_ptr<job> made;
    pool_task task;
  };
  void prepare(job& made);

  const QStringList entries_;
  const picture_storage storage_;
  qsizetype current_ = -1;
  qsizetype scheduled_ = 0;  // entries before this one have a slot or had one
  std::deque<slot> slots_;   // in the entries' order
  bool started_ = false;     // at the first picture taken
  unsigned workers_ = 0;
  // Its tasks read the rest: it ends first.
  task_queue queue_;
};

}  // namespace quirefold
