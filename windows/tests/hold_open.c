/* Holds a file open as most Windows PDF viewers do, reading without
 * letting anyone else write, rename or delete it, until told to let go:
 *   hold_open.exe FILE READY RELEASE
 * READY is made once FILE is held; the program ends when RELEASE appears,
 * or after a minute. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    return 2;
  }
  HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (held == INVALID_HANDLE_VALUE) {
    return 1;
  }
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (ready != INVALID_HANDLE_VALUE) {
    CloseHandle(ready);
  }
  for (int waited = 0; waited < 600 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES;
       ++waited) {
    Sleep(100);
  }
  CloseHandle(held);
  return 0;
}
