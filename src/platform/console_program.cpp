#include "platform/console_program.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#endif

namespace quirefold {

#ifdef _WIN32

namespace {

// This program's own path, however long.
std::wstring own_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// What follows the program's name on its command line, as it was given:
// the arguments are passed on unparsed, quoting and all.
const wchar_t* arguments_after_name(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != L'\0' && *line != L'"') {
      ++line;
    }
    if (*line == L'"') {
      ++line;
    }
  } else {
    while (*line != L'\0' && *line != L' ' && *line != L'\t') {
      ++line;
    }
  }
  return line;
}

// Lets go of the console when no other process shares it: it was made
// for this program alone, and would stay empty behind the window.
void leave_own_console() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) {
    FreeConsole();
  }
}

}  // namespace

bool built_for_console() {
  const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  return headers->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

bool hand_window_over() {
  std::wstring window_program = own_path();
  const std::size_t dot = window_program.find_last_of(L".\\/");
  if (window_program.empty() || dot == std::wstring::npos || window_program[dot] != L'.') {
    leave_own_console();
    return false;
  }
  window_program.replace(dot, std::wstring::npos, L".exe");
  std::wstring line = L"\"" + window_program + L"\"" + arguments_after_name(GetCommandLineW());
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION started{};
  // Not inheriting the console's handles: the window prints nothing there.
  if (CreateProcessW(window_program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &start, &started) == 0) {
    leave_own_console();
    return false;
  }
  // The window may come to the front over the console it was typed in.
  AllowSetForegroundWindow(started.dwProcessId);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

#else

bool built_for_console() { return false; }

bool hand_window_over() { return false; }

#endif

}  // namespace quirefold
