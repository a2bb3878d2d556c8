/* Starts a program as Explorer does, with no console and no standard
 * handles, and returns once it has started:
 *   explorer_start.exe FOLDER COMMAND_LINE   the command line, started in FOLDER
 *   explorer_start.exe --open FILE           FILE opened by the shell (a shortcut)
 * Itself a window program without a console, so that the program it starts
 * has no console of a parent to attach to either. */
#include <windows.h>
#include <shellapi.h>

int wmain(int argc, wchar_t** argv) {
  FreeConsole();
  if (argc == 3 && lstrcmpW(argv[1], L"--open") == 0) {
    SHELLEXECUTEINFOW info = {.cbSize = sizeof info};
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = argv[2];
    info.nShow = SW_SHOWNORMAL;
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    return ShellExecuteExW(&info) ? 0 : 1;
  }
  if (argc != 3) {
    return 2;
  }
  STARTUPINFOW startup = {.cb = sizeof startup};
  /* Null standard handles, as a program that Explorer starts has. */
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, argv[2], NULL, NULL, FALSE,
                      DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, NULL, argv[1], &startup,
                      &process)) {
    return 1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
