// wildcat.cc - WILDCAT.COM, a stand-in for the BBS program in tests: adds
// the command tail it was started with (as DOS hands it over, from the
// separator after the name, without the closing CR) as one CR LF line to
// C:\WCTAIL.TXT, so a test sees each start and its exact arguments.
#include "platform/dos/dos.h"

extern "C" [[noreturn]] void ComMain() {
  static char name[] = "C:\\WCTAIL.TXT";
  dos::Regs r{0x3d01, 0, 0, reinterpret_cast<unsigned>(name)};
  if (dos::Int21(&r)) {
    r = dos::Regs{0x3c00, 0, 0, reinterpret_cast<unsigned>(name)};
    if (dos::Int21(&r)) dos::Terminate(1);
  }
  unsigned handle = r.ax;
  r = dos::Regs{0x4202, handle, 0, 0};  // to the end
  dos::Int21(&r);
  static char line[130];
  unsigned len = 0;
  for (; len < com_psp[0x80] && len < 127; ++len) {
    line[len] = static_cast<char>(com_psp[0x81 + len]);
  }
  line[len++] = '\r';
  line[len++] = '\n';
  r = dos::Regs{0x4000, handle, len, reinterpret_cast<unsigned>(line)};
  dos::Int21(&r);
  r = dos::Regs{0x3e00, handle, 0, 0};
  dos::Int21(&r);
  dos::Terminate(0);
}
