// status.cc - STATUS.EXE ends with status 37 and does nothing else. The
// wine tests run it first: a wine that cannot run 32-bit programs ends them
// with status 0, which would let every later check pass unseen.
#include <windows.h>

extern "C" [[noreturn]] void TalmoStart() {
  ExitProcess(37);
}
