// stop.cc - the run-time stop and the end of a run.
#include "text/stop.h"

#include "platform/platform.h"
#include "text/console.h"
#include "text/textfile.h"

namespace {

// The decimal digits of value, into buf; returns the text over them. Error
// numbers and places fit 16 bits: no arithmetic of 32 bits is needed.
Text Decimal(unsigned value, char (&buf)[12]) {
  unsigned i = sizeof buf;
  do {
    buf[--i] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  return Text{buf + i, static_cast<unsigned>(sizeof buf - i)};
}

}  // namespace

void RunTimeStop(int error, Site site) {
  char digits[12];
  ConsoleStartMessage();
  ConsoleWrite(Lit("Error "));
  ConsoleWrite(Decimal(static_cast<unsigned>(error), digits));
  if (site != kAtNowhere) {
    ConsoleWrite(Lit(" at pgm-ctr: "));
    ConsoleWrite(Decimal(site, digits));
  }
  ConsoleEndMessage();
  EndRun(error);
}

void EndRun(int status) {
  platform::SoundIdle();
  CloseAllTextFiles();
  platform::Exit(status);
}
