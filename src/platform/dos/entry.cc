// entry.cc - the process entry of the DOS build of TALMO (TALMO.COM),
// called by start.asm once the stack and the zeroed data are set up.
#include "platform/dos/dos.h"
#include "platform/platform.h"

extern "C" [[noreturn]] void ComMain() {
  dos::Start();
  RunTalmo();
}
