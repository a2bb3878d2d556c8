#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace quirefold {

// The place among the tool's open windows that this process's window
// holds: the lowest that no running window holds, kept by a lock file in
// `folder` for as long as this object lives. A window that ends without
// letting go (a crash) frees its place, the system knowing its process gone.
class window_place {
 public:
  explicit window_place(const QString& folder);
  ~window_place();
  window_place(const window_place&) = delete;
  window_place& operator=(const window_place&) = delete;

  // 0 where no other window is open; how many are open before it, as far
  // as their places show.
  int index() const { return index_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  int index_ = 0;
};

}  // namespace quirefold
