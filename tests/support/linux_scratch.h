#pragma once

// Faults that only the system can make: small or read-only file systems
// and special files. The only Linux-specific code of the unit tests; each
// helper says when it cannot do its part, and the test then skips.

#include <QString>

namespace quirefold::testing {

// A tmpfs of `size` (as mount(8) reads it, "256k") mounted on `folder` for
// its lifetime; mounted() is false where this process may not mount.
class small_file_system {
 public:
  small_file_system(const QString& folder, const QString& size);
  ~small_file_system();
  small_file_system(const small_file_system&) = delete;
  small_file_system& operator=(const small_file_system&) = delete;

  bool mounted() const { return mounted_; }
  // Makes it read-only from now on; false when that fails.
  bool make_read_only();

 private:
  QString folder_;
  bool mounted_ = false;
};

// Whether process `pid` holds a file open inside `folder` (Linux's /proc).
bool holds_file_in(qint64 pid, const QString& folder);

// A named pipe at `path`; false when it cannot be made.
bool make_fifo(const QString& path);

// A device node at `path` with the numbers of the device `like` (a second
// /dev/null, say); false when it cannot be made (it needs root).
bool make_device_like(const QString& path, const QString& like);

// Sends process `pid` the signal of Ctrl-C (SIGINT); false when it cannot.
bool send_interrupt(qint64 pid);

// Runs `program` with `arguments` in `folder`, its standard output and
// error a terminal (script(1)'s), without a display. Its exit status, and
// what the terminal showed in `shown`; -1 where it cannot be run so.
int run_on_terminal(const QString& folder, const QString& program, const QStringList& arguments,
                    QByteArray* shown);

}  // namespace quirefold::testing
