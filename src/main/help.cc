// help.cc - the usage and version texts, and the words that ask for them.
#include "main/help.h"

#include "platform/platform.h"
#include "text/textfile.h"

#ifndef TALMO_VERSION
#error "the build gives the release version as TALMO_VERSION"
#endif
#define TALMO_SPELLED(version) #version
#define TALMO_RELEASE(version) TALMO_SPELLED(version)

namespace {

constexpr Text kVersion = Lit("talmo " TALMO_RELEASE(TALMO_VERSION) "\n");

// At most 24 lines of at most 79 columns: one screen of a DOS PC.
constexpr Text kUsage = Lit(
    "talmo " TALMO_RELEASE(TALMO_VERSION)
    " - writes the launch batch that starts the BBS for a caller\n"
    "\n"
    "usage: talmo DIRECTORY MAILER RATE-MODE [NODE]\n"
    "  DIRECTORY  folder for the launch batch DOWC.BAT (DOWC<NODE>.BAT)\n"
    "  MAILER     IM, FDNC, FDSW or FDML, in any case\n"
    "  RATE-MODE  3 adjusts the connect rate; any other word leaves it\n"
    "  NODE       optional node number for the file names\n"
    "\n"
    "mailer  drop file         rate    marker  no error correction when\n"
    "IM      dobbs.bat         word 2  word 5  marker is / or /None\n"
    "FDNC    dobbs.bat         word 2  word 5  marker is missing\n"
    "FDSW    dobbs.bat         word 2  word 6  marker is /NONE\n"
    "FDML    dobbs<NODE>.bat   word 2  word 6  marker is /NONE\n"
    "The drop file is read in the current folder. Line 2 of the launch\n"
    "batch is WILDCAT /B <rate>[MNP] <word 4> /T (MNP: error correction).\n"
    "\n"
    "rate mode 3: 7200 -> 9600, 12000 -> 14400, 16800 -> 19200,\n"
    "             above 19200 -> 38400, any other rate unchanged\n"
    "\n"
    "exit status: 0       the launch batch was written\n"
    "             1       no valid mailer specified\n"
    "             5-244   stopped with \"Error N at pgm-ctr: P\": status N\n"
    "             130     Ctrl+C or Ctrl+Break before a console line\n");

bool IsHelp(const Text& word, const platform::Conventions& c) {
  return (c.dash_options && (Equal(word, Lit("--help")) || Equal(word, Lit("-h")))) ||
         (c.slash_options && Equal(word, Lit("/?")));
}

bool IsVersion(const Text& word, const platform::Conventions& c) {
  return c.dash_options && Equal(word, Lit("--version"));
}

// Writes text with each "\n" made the platform's line end, in one write.
[[noreturn]] void Answer(const Text& text, bool crlf) {
  TextBuilder out(kAtHelp);
  for (unsigned i = 0; i < text.len; ++i) {
    if (crlf && text.at(i) == '\n') out.AppendByte('\r');
    out.AppendByte(text.at(i));
  }
  WriteStandardOutput(kAtHelp, out.Finish());
  EndRun(kExitDone);
}

}  // namespace

void AnswerOption(const Text& word) {
  platform::Conventions c = platform::UserConventions();
  if (IsHelp(word, c)) Answer(kUsage, c.crlf_output);
  if (IsVersion(word, c)) Answer(kVersion, c.crlf_output);
}
