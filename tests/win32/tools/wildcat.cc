// wildcat.cc - WILDCAT.EXE, the stand-in BBS of the wine tests: adds the
// command tail it was started with, as TALMO.EXE's layer reads it, as one
// CR LF line to WCTAIL.TXT in the current folder, so that a test sees each
// start and its exact arguments, and ends with status 0.
#include <windows.h>

#include "platform/platform.h"

extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void
TalmoStart() {
  char line[512];
  unsigned long len = platform::CommandTail(line, sizeof line - 2);
  if (len > sizeof line - 2) len = sizeof line - 2;
  line[len++] = '\r';
  line[len++] = '\n';
  HANDLE file = CreateFileW(L"WCTAIL.TXT", FILE_APPEND_DATA, FILE_SHARE_READ,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  DWORD put = 0;
  if (file == INVALID_HANDLE_VALUE ||
      !WriteFile(file, line, static_cast<DWORD>(len), &put, nullptr) ||
      put != len || !CloseHandle(file)) {
    platform::Exit(1);
  }
  platform::Exit(0);
}
