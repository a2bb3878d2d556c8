#include "platform/standard_output.h"

#include <algorithm>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <sys/ioctl.h>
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

void write_text(FILE* stream, const QString& text) {
#ifdef _WIN32
  // A window program started without a console has no handle here.
  const int descriptor = _fileno(stream);
  const HANDLE handle =
      descriptor >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)) : INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0) {
    // What the C library holds goes first, in its order.
    std::fflush(stream);
    const auto* characters = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
      // In pieces, as a console takes only so much at a time; a character
      // of two UTF-16 units is never cut in two.
      qsizetype piece = std::min<qsizetype>(left, 4096);
      if (piece < left && QChar::isHighSurrogate(characters[piece - 1])) {
        --piece;
      }
      DWORD written = 0;
      if (WriteConsoleW(handle, characters, static_cast<DWORD>(piece), &written, nullptr) == 0 ||
          written == 0) {
        return;
      }
      characters += written;
      left -= written;
    }
    return;
  }
#endif
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
}

bool standard_output_is_terminal() { return is_terminal(stdout); }

bool standard_error_is_terminal() { return is_terminal(stderr); }

int standard_error_columns() {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO console{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console) != 0 &&
      console.srWindow.Right >= console.srWindow.Left) {
    return console.srWindow.Right - console.srWindow.Left + 1;
  }
#else
  winsize size{};
  if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
#endif
  return 80;
}

}  // namespace quirefold
