// hold.cc - HOLD.EXE, a test tool: opens the file that its command tail
// names for writing, as another program may, sharing it with everyone;
// writes "held" on standard output once it has it, and keeps it until its
// standard input ends. TALMO.EXE shares a file it writes with readers only,
// so it must find such a file held.
#include <windows.h>

#include "platform/platform.h"

extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void
TalmoStart() {
  char name[300];
  unsigned long len = platform::CommandTail(name, sizeof name - 1);
  unsigned long from = 0;
  while (from < len && name[from] == ' ') ++from;
  if (len >= sizeof name || from == len) ExitProcess(1);
  name[len] = '\0';
  HANDLE file = CreateFileA(name + from, GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(1);
  DWORD n = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\r\n", 6, &n, nullptr);
  char c;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) && n > 0) {
  }
  CloseHandle(file);
  ExitProcess(0);
}
