// entry.cc - the process entry of the Win32 build of TALMO (TALMO.EXE).
// There is no C runtime: the linker makes TalmoStart the entry point, and
// Windows calls it with a stack aligned to 4 bytes only.
#include "platform/win32/win32.h"

extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void
TalmoStart() {
  win32::Start();
  RunTalmo();
}
