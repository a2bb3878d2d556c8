#pragma once

namespace quirefold {

// Keeps the text recognizer on the thread that calls this, for all it
// does on it (OpenMP's settings are each thread's own). Debian's
// Tesseract runs parts of its recognition as OpenMP teams; the run already
// keeps a recognizer on every core, and teams on top of that only take
// turns spinning (twice the processor time for the same pages). Where
// OpenMP is not loaded (the Windows build has none), nothing changes.
void keep_recognizers_single_threaded();

}  // namespace quirefold
