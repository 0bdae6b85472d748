// breaker.cc - BREAKER.COM, a test tool: stays resident and, a given
// number of clock ticks later (from the user tick, int 1Ch), types a key
// ahead and presses Ctrl+Break once, as the keyboard would (int 1Bh).
// DOSBox cannot be sent keys in a headless run. The handler is
// breaker.asm's.
//   BREAKER ticks
#include "platform/dos/dos.h"

extern "C" {
void breaker_tick();
extern unsigned short breaker_old1c[2], breaker_ticks;
}

extern "C" [[noreturn]] void ComMain() {
  unsigned ticks = 0;
  for (const unsigned char* p = com_psp + 0x81; *p != '\r'; ++p) {
    if (*p >= '0' && *p <= '9') ticks = ticks * 10 + (*p - '0');
  }
  unsigned offset, segment;
  dos::GetVector(0x1c, &offset, &segment);
  breaker_old1c[0] = static_cast<unsigned short>(offset);
  breaker_old1c[1] = static_cast<unsigned short>(segment);
  breaker_ticks = static_cast<unsigned short>(ticks);
  dos::SetVector(0x1c, breaker_tick);
  // Keep the image up to its .bss; the handler needs no stack of its own.
  dos::StayResident(reinterpret_cast<unsigned>(com_bss_end));
}
