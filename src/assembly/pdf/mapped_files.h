#pragma once

#include <QFile>

#include <cstddef>
#include <memory>
#include <vector>

namespace quirefold {

// An entry file mapped into memory, still open.
struct mapped_file {
  std::unique_ptr<QFile> file;
  const unsigned char* data;
  size_t size;
};

// Entry files mapped into memory. Their data stays in use by the output
// document until that is written, so the run keeps them till then.
using mapped_files = std::vector<mapped_file>;

}  // namespace quirefold
