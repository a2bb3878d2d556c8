#pragma once

namespace quirefold {

// Lets the process keep freed memory at the top of its heap for the next
// allocation instead of handing it back to the system at once. Where the
// C library has no such setting it does nothing.
void keep_freed_heap_for_reuse();

}  // namespace quirefold
