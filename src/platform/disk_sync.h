#pragma once

class QFileDevice;

namespace quirefold {

// Asks the system to put what was written to `file` on the disk, so that a
// file renamed into place after it survives a crash with its content. The
// only call into the platform's own file API; false when the system says
// it could not.
bool sync_to_disk(QFileDevice& file);

// Asks the system to start putting what was written to `file` on the disk
// and returns without waiting, so that the disk works while the run goes
// on and sync_to_disk has less left to wait for. Where the system has no
// such request it does nothing: sync_to_disk still does all of it.
void start_writing_to_disk(QFileDevice& file);

}  // namespace quirefold
