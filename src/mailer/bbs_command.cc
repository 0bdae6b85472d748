// bbs_command.cc - the connect-rate adjustment and the BBS command line.
#include "mailer/bbs_command.h"

#include "text/number.h"

Text AdjustConnectRate(Text rate, Text rate_mode) {
  if (!Equal(rate_mode, Lit("3"))) return rate;
  // Each rule sees the word as the rules before it left it.
  if (Equal(rate, Lit("7200"))) rate = Lit("9600");
  if (Equal(rate, Lit("12000"))) rate = Lit("14400");
  if (Equal(rate, Lit("16800"))) rate = Lit("19200");
  if (NumericAbove(rate, Lit("19200"))) rate = Lit("38400");
  return rate;
}

namespace {

// Bytes that a DOS batch line gives a meaning of its own: redirection,
// pipes, escapes, variables, quoting, and every control byte.
bool ChangesBatchLine(unsigned char c) {
  if (c < 0x20 || c == 0x7F) return true;
  switch (c) {
    case '<': case '>': case '|': case '&': case '^': case '%': case '"':
      return true;
    default:
      return false;
  }
}

// The drop file is another program's: its words go into a line that the
// caller runs, so a word that would change what that line does is refused.
void RefuseUnsafe(Text word, Site site) {
  for (unsigned i = 0; i < word.len; ++i) {
    if (ChangesBatchLine(word.at(i))) RunTimeStop(kErrBadArgument, site);
  }
}

}  // namespace

Text ComposeBbsCommand(Text rate, Text fourth, bool error_corrected) {
  RefuseUnsafe(rate, kAtRateWord);
  RefuseUnsafe(fourth, kAtFourthWord);
  TextBuilder line(kAtBbsCommand);
  line.Append(Lit("WILDCAT /B "));
  line.Append(rate);
  line.Append(error_corrected ? Lit("MNP ") : Lit(" "));
  line.Append(fourth);
  line.Append(Lit(" /T"));
  return line.Finish();
}
