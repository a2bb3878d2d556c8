#include "platform/console_attach.h"

#ifdef _WIN32
#include <windows.h>

#include <io.h>
#include <cstdio>
#include <cstdlib>
#endif

namespace quirefold {

#ifdef _WIN32

namespace {

UINT earlier_output_code_page = 0;

// The console is the starting shell's: it gets its own code page back.
void restore_code_page() {
  if (earlier_output_code_page != 0) {
    SetConsoleOutputCP(earlier_output_code_page);
  }
}

// A stream that the C library found no handle for (a window program
// started without redirection) is pointed at the console.
void to_console(FILE* stream, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (_fileno(stream) >= 0 && handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    return;
  }
  if (std::freopen("CONOUT$", "w", stream) != nullptr) {
    SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
  }
}

}  // namespace

// Whether the stream `which` was handed over as a file or a pipe.
bool has_handle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool attach_to_parent_console() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
    // Already with a console of its own, or started from Explorer, where
    // only a redirection gives the output somewhere to go.
    return GetLastError() == ERROR_ACCESS_DENIED || has_handle(STD_OUTPUT_HANDLE) ||
           has_handle(STD_ERROR_HANDLE);
  }
  to_console(stdout, STD_OUTPUT_HANDLE);
  to_console(stderr, STD_ERROR_HANDLE);
  // Our lines are UTF-8 (Chinese names); the console's own code page is
  // the system's ANSI one.
  earlier_output_code_page = GetConsoleOutputCP();
  if (SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(restore_code_page);
  }
  return true;
}

#else

bool attach_to_parent_console() { return true; }

#endif

}  // namespace quirefold
