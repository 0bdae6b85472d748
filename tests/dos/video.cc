// video.cc - VIDEO.COM, a test tool: sets up the text screen through the
// BIOS before a run.
//   VIDEO P<n>   shows page n (int 10h, 05h)
//   VIDEO L      loads the 8x8 font: 50 rows on VGA (int 10h, 1112h)
#include "platform/dos/dos.h"

extern "C" [[noreturn]] void ComMain() {
  const unsigned char* tail = com_psp + 0x81;
  while (*tail == ' ') ++tail;
  if ((*tail | 0x20) == 'p') {
    dos::Int10(0x0500u | static_cast<unsigned>(tail[1] - '0'), 0, 0);
  } else if ((*tail | 0x20) == 'l') {
    dos::Int10(0x1112, 0, 0);
  }
  dos::Terminate(0);
}
