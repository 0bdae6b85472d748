// wildcat.cc - WILDCAT.EXE, the stand-in BBS of the wine tests: writes the
// command tail it was started with, CR LF ended, to WCTAIL.TXT in the
// current folder, and ends with status 0.
#include "platform/platform.h"

extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void
TalmoStart() {
  unsigned char line[512];
  unsigned long len = platform::CommandTail(line, sizeof line - 2);
  if (len > sizeof line - 2) len = sizeof line - 2;
  line[len++] = '\r';
  line[len++] = '\n';
  static const unsigned char kName[] = "WCTAIL.TXT";
  platform::Handle file;
  unsigned put = 0;
  if (platform::Create(kName, sizeof kName - 1, &file) != platform::kDone ||
      platform::Write(file, line, static_cast<unsigned>(len), &put) !=
          platform::kDone ||
      put != len || platform::Close(file) != platform::kDone) {
    platform::Exit(1);
  }
  platform::Exit(0);
}
