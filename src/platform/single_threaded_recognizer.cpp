#include "platform/single_threaded_recognizer.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace quirefold {

void keep_recognizers_single_threaded() {
#ifndef _WIN32
  // Looked up rather than linked: OpenMP comes in with Tesseract's library
  // only, and may not be there at all. A nesting depth of 0 makes every
  // parallel region run on the thread that reaches it.
  using set_levels = void (*)(int);
  if (void* found = dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")) {
    reinterpret_cast<set_levels>(found)(0);
  }
#endif
}

}  // namespace quirefold
