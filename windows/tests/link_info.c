/* Prints what a shell link (.lnk) holds, as Explorer reads it, in UTF-8:
 *   link_info.exe LINK
 * One line each: "target=", "arguments=", "working_directory=", "icon=".
 * The paths are read raw: environment variables are left unexpanded, so a
 * working directory written as "%USERPROFILE%\Documents" prints so. */
#define COBJMACROS
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>

static void print(const char* name, const wchar_t* value) {
  char utf8[4 * MAX_PATH + 4];
  int length = WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, NULL, NULL);
  printf("%s=%s\n", name, length > 0 ? utf8 : "");
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    return 2;
  }
  if (FAILED(CoInitialize(NULL))) {
    return 1;
  }
  IShellLinkW* link = NULL;
  IPersistFile* file = NULL;
  int status = 1;
  if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW,
                                 (void**)&link)) &&
      SUCCEEDED(IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void**)&file)) &&
      SUCCEEDED(IPersistFile_Load(file, argv[1], STGM_READ))) {
    wchar_t text[MAX_PATH + 1] = L"";
    int icon_index = 0;
    IShellLinkW_GetPath(link, text, MAX_PATH, NULL, SLGP_RAWPATH);
    print("target", text);
    text[0] = 0;
    IShellLinkW_GetArguments(link, text, MAX_PATH);
    print("arguments", text);
    text[0] = 0;
    IShellLinkW_GetWorkingDirectory(link, text, MAX_PATH);
    print("working_directory", text);
    text[0] = 0;
    IShellLinkW_GetIconLocation(link, text, MAX_PATH, &icon_index);
    print("icon", text);
    status = 0;
  }
  if (file) {
    IPersistFile_Release(file);
  }
  if (link) {
    IShellLinkW_Release(link);
  }
  CoUninitialize();
  return status;
}
