#include "platform/heap_reuse.h"

#include <cstdlib>  // names the C library, which __GLIBC__ tells

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quirefold {

void keep_freed_heap_for_reuse() {
#ifdef __GLIBC__
  // glibc gives the heap's top back as soon as 128 KiB of it are free.
  // zlib, which MuPDF deflates each stream with, takes and frees about
  // 270 KiB a stream, so the heap shrank and grew again for every page: a
  // system call and fresh zeroed pages each time, 1.4 s of 2.3 s for a
  // document of 5000 pages. Up to 64 MiB stay for reuse instead.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace quirefold
