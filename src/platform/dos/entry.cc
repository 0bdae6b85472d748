// entry.cc - the DOS process entry: reads the DOS version, installs the
// break and critical-error handlers, then hands the run to the core.
#include "platform/dos/dos.h"
#include "platform/dos/entry.h"
#include "platform/platform.h"

extern "C" void com_break_handler();
extern "C" void com_critical_handler();
extern "C" unsigned char com_critical_answer;

namespace dos {

namespace {

int major_version;
unsigned saved_break_offset, saved_break_segment;

}  // namespace

int Version() { return major_version; }

// DOS restores int 23h and 24h from the program segment prefix at exit;
// int 1Bh belongs to the BIOS and must be put back by hand.
void RestoreVectors() {
  asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(0x251b), "r"(saved_break_segment),
                 "d"(saved_break_offset)
               : "memory");
}

}  // namespace dos

extern "C" [[noreturn]] void ComMain() {
  unsigned ax;
  asm volatile("int $0x21" : "=a"(ax) : "a"(0x3000) : "ebx", "ecx");
  dos::major_version = ax & 0xff;
  // "Fail" came with DOS 3.1; before it, "ignore" and the call still fails.
  unsigned minor = (ax >> 8) & 0xff;
  if (dos::major_version < 3 || (dos::major_version == 3 && minor < 10)) {
    com_critical_answer = 0;
  }
  dos::GetVector(0x1b, &dos::saved_break_offset, &dos::saved_break_segment);
  dos::SetVector(0x1b, com_break_handler);
  dos::SetVector(0x23, com_break_handler);
  dos::SetVector(0x24, com_critical_handler);
  RunTalmo();
}
