// fault.cc - FAULT.COM, a test tool: stays resident and makes one later DOS
// file call fail, as a failing drive would. DOSBox never raises a hardware
// failure itself.
//   FAULT code function skip
// code: the failure code handed to int 24h (0-15), or Rn for a call that
// fails with error n returned in AX and no int 24h; function: the int 21h
// service in hex (3D open, 3C create, 40 write, ...); skip: how many calls
// of that service go through first. The failing call then raises int 24h
// and does what the handler answers, as DOS would. Every later call goes
// through. The handler is fault.asm's.

#include "platform/dos/dos.h"

extern "C" {
void fault_int21();
extern unsigned short fault_old21[2], fault_skip, fault_code;
extern unsigned char fault_function, fault_returned;
}

namespace {

// The next word of the tail from *i on, read as a number in this base.
unsigned Number(unsigned* i, unsigned base) {
  const unsigned char* tail = com_psp + 0x81;
  while (tail[*i] == ' ') ++*i;
  unsigned v = 0;
  for (; tail[*i] != ' ' && tail[*i] != '\r'; ++*i) {
    unsigned c = tail[*i] | 0x20u;
    v = v * base + (c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return v;
}

}  // namespace

extern "C" [[noreturn]] void ComMain() {
  unsigned i = 0;
  while (com_psp[0x81 + i] == ' ') ++i;
  fault_returned = (com_psp[0x81 + i] | 0x20) == 'r';
  i += fault_returned;
  fault_code = static_cast<unsigned short>(Number(&i, 10));
  fault_function = static_cast<unsigned char>(Number(&i, 16));
  fault_skip = static_cast<unsigned short>(Number(&i, 10));
  unsigned offset, segment;
  dos::GetVector(0x21, &offset, &segment);
  fault_old21[0] = static_cast<unsigned short>(offset);
  fault_old21[1] = static_cast<unsigned short>(segment);
  dos::SetVector(0x21, fault_int21);
  // Keep the image up to its .bss; the handler needs no stack of its own.
  dos::StayResident(reinterpret_cast<unsigned>(com_bss_end));
}
