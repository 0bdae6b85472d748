// entry.cc - the DOS process entry: reads the DOS version, installs the
// break and critical-error handlers, then hands the run to the core.
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace dos {

namespace {

int major_version;
unsigned saved_break_offset, saved_break_segment;

}  // namespace

int Version() { return major_version; }

// DOS restores int 23h and 24h from the program segment prefix at exit;
// int 1Bh belongs to the BIOS and must be put back by hand.
void RestoreVectors() {
  SetFarVector(0x1b, saved_break_offset, saved_break_segment);
}

}  // namespace dos

extern "C" [[noreturn]] void ComMain() {
  unsigned version = dos::DosVersion();
  dos::major_version = static_cast<int>(version & 0xff);
  // "Fail" came with DOS 3.1; before it, "ignore" and the call still fails.
  unsigned minor = version >> 8;
  if (dos::major_version < 3 || (dos::major_version == 3 && minor < 10)) {
    com_critical_answer = 0;
  }
  dos::GetVector(0x1b, &dos::saved_break_offset, &dos::saved_break_segment);
  dos::SetVector(0x1b, com_break_handler);
  dos::SetVector(0x23, com_break_handler);
  dos::SetVector(0x24, com_critical_handler);
  RunTalmo();
}
