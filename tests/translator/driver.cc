// driver.cc - the main of the translator's test programs: runs the cases
// of the MSP430 assembly linked with it (RunCases) and writes their area
// to the file that the assembly names, for run_cases.py to compare with
// the model. Where the assembly names an input file too, the area is read
// from it a piece at a time, and each piece is run and written in turn.
// Exit status 0, or 1 when a DOS call fails.
#include "platform/dos/dos.h"

extern "C" {
// From the cases' assembly: the area, its size, the file names (tin
// empty when there is no input) and the cases themselves.
extern unsigned char tarea[];
extern const unsigned tsize;
extern const char tin[];
extern const char tout[];
// The bytes of the area that hold cases, for RunCases.
extern unsigned tlength;
void RunCases();
}

namespace {

unsigned Call(unsigned ax, unsigned bx, unsigned cx, const void* dx) {
  dos::Regs r{ax, bx, cx, reinterpret_cast<unsigned>(dx)};
  if (dos::Int21(&r)) dos::Terminate(1);
  return r.ax;
}

void Write(unsigned handle, unsigned length) {
  if (Call(0x4000, handle, length, tarea) != length) dos::Terminate(1);
}

}  // namespace

extern "C" [[noreturn]] void ComMain() {
  unsigned out = Call(0x3c00, 0, 0, tout);
  if (tin[0] == 0) {
    tlength = tsize;
    RunCases();
    Write(out, tlength);
  } else {
    unsigned in = Call(0x3d00, 0, 0, tin);
    while ((tlength = Call(0x3f00, in, tsize, tarea)) != 0) {
      RunCases();
      Write(out, tlength);
    }
    Call(0x3e00, in, 0, nullptr);
  }
  Call(0x3e00, out, 0, nullptr);
  dos::Terminate(0);
}
