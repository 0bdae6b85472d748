// mailer.cc - MAILER.COM, a stand-in front-end mailer for the loop tests:
// each start is one caller. It moves the first of C:\CALLS\CALL1.TXT ..
// CALL9.TXT that is still there to DOBBS.BAT in the current folder (or to
// the name its command tail gives, as DOBBS2.BAT for FDML on node 2), as a
// mailer leaves its drop file, and exits 0. When no call file is left after
// that one, it also creates STOP.NOW in the current folder, the flag that
// ends the node loop; when none was left at all, only the flag. An empty call
// file is a mailer exit with no caller (an event, or the sysop quitting): it
// leaves no drop file.
#include "platform/dos/dos.h"

namespace {

char call_name[] = "C:\\CALLS\\CALL0.TXT";
char drop_name[13] = "DOBBS.BAT";
char stop_name[] = "STOP.NOW";
char data[512];
constexpr unsigned kDigit = 13;  // the 0 of CALL0

// Opens call file n for reading; false when it is not there.
bool OpenCall(int n, unsigned* handle) {
  call_name[kDigit] = static_cast<char>('0' + n);
  dos::Regs r{0x3d00, 0, 0, reinterpret_cast<unsigned>(call_name)};
  if (dos::Int21(&r)) return false;
  *handle = r.ax;
  return true;
}

void Close(unsigned handle) {
  dos::Regs r{0x3e00, handle, 0, 0};
  dos::Int21(&r);
}

// Creates (or empties) a file in the current folder with these bytes.
void Write(char* name, unsigned len) {
  dos::Regs r{0x3c00, 0, 0, reinterpret_cast<unsigned>(name)};
  if (dos::Int21(&r)) dos::Terminate(2);
  unsigned handle = r.ax;
  r = dos::Regs{0x4000, handle, len, reinterpret_cast<unsigned>(data)};
  if (dos::Int21(&r) || r.ax != len) dos::Terminate(3);
  Close(handle);
}

// The drop file's name from the command tail, when it gives one.
void TakeDropName() {
  unsigned at = 0;
  while (at < com_psp[0x80] && com_psp[0x81 + at] == ' ') ++at;
  unsigned len = 0;
  while (at < com_psp[0x80] && com_psp[0x81 + at] != ' ' &&
         len + 1 < sizeof drop_name) {
    drop_name[len++] = static_cast<char>(com_psp[0x81 + at++]);
  }
  if (len > 0) drop_name[len] = 0;
}

}  // namespace

extern "C" [[noreturn]] void ComMain() {
  TakeDropName();
  int n = 1;
  unsigned handle = 0;
  while (n <= 9 && !OpenCall(n, &handle)) ++n;
  if (n <= 9) {
    dos::Regs r{0x3f00, handle, sizeof data, reinterpret_cast<unsigned>(data)};
    if (dos::Int21(&r)) dos::Terminate(4);
    unsigned len = r.ax;
    Close(handle);
    if (len > 0) Write(drop_name, len);
    r = dos::Regs{0x4100, 0, 0, reinterpret_cast<unsigned>(call_name)};
    if (dos::Int21(&r)) dos::Terminate(5);
    for (++n; n <= 9; ++n) {
      if (OpenCall(n, &handle)) {
        Close(handle);
        dos::Terminate(0);
      }
    }
  }
  Write(stop_name, 0);
  dos::Terminate(0);
}
