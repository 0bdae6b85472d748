// video.cc - VIDEO.COM, a test tool: sets up the text screen through the
// BIOS before a run.
//   VIDEO P<n>   shows page n (int 10h, 05h)
//   VIDEO L      loads the 8x8 font: 50 rows on VGA (int 10h, 1112h)
#include "platform/dos/dos.h"

extern "C" [[noreturn]] void ComMain() {
  const unsigned char* tail = com_psp + 0x81;
  while (*tail == ' ') ++tail;
  if ((*tail | 0x20) == 'p') {
    asm volatile("int $0x10" : : "a"(0x0500 | (tail[1] - '0')) : "memory");
  } else if ((*tail | 0x20) == 'l') {
    asm volatile("int $0x10" : : "a"(0x1112), "b"(0) : "memory");
  }
  dos::Terminate(0);
}
