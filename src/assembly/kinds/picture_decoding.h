#pragma once

// The pictures that are decoded here (WebP, HEIF, JPEG XL), decoded and
// stored ahead of the run on the other cores: decoding is nearly all of
// their work, and a run of such pictures would use one core only. The run
// takes them in its own order, and at most one a core is held ahead of it,
// so memory stays bounded. Only the decoding leaves the run's thread; the
// workers read files with Qt Core and call no MuPDF.

#include "assembly/readers/picture_storage.h"

#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quirefold {

class picture_decoding {
 public:
  // `entries` in the run's order; none is read before reached() comes
  // near it. An empty list decodes each picture when it is taken.
  explicit picture_decoding(QStringList entries = {},
                            picture_storage storage = picture_storage::compact);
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

 private:
  struct slot {
    qsizetype index = 0;
    bool started = false;
    bool done = false;
    bool decoded = false;  // false: not of these kinds, or unreadable
    std::vector<unsigned char> file;
    std::optional<stored_picture> stored;
    QString reason;  // why decoding failed, as the user reads it
  };
  void work();
  void prepare(slot& job) const;

  const QStringList entries_;
  const picture_storage storage_;
  qsizetype current_ = -1;
  qsizetype scheduled_ = 0;  // entries before this one have a slot or had one
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<slot> slots_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quirefold
