#pragma once

class QFileDevice;

namespace quirefold {

// Asks the system to put what was written to `file` on the disk, so that a
// file renamed into place after it survives a crash with its content. The
// only call into the platform's own file API; false when the system says
// it could not.
bool sync_to_disk(QFileDevice& file);

}  // namespace quirefold
