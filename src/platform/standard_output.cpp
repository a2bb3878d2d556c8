/*
 * Sets how the whole process writes to standard output, which must happen before the first byte
 * goes out, and asks the C library whether the output streams are terminals.
 */
#include "platform/standard_output.h"

#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quirefold {

namespace {

bool is_terminal(FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) == 1;
#endif
}

}  // namespace

void prepare_standard_output() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool standard_output_is_terminal() { return is_terminal(stdout); }

bool standard_error_is_terminal() { return is_terminal(stderr); }

}  // namespace quirefold
