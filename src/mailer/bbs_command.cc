// bbs_command.cc - the connect-rate adjustment and the BBS command line.
#include "mailer/bbs_command.h"

#include "text/number.h"

namespace {

// The rates raised to the next one up. No rate raised is above 19,200, so
// none meets a later rule.
struct Raise {
  Text from;
  Text to;
};
constexpr Raise kRaises[] = {{Lit("7200"), Lit("9600")},
                             {Lit("12000"), Lit("14400")},
                             {Lit("16800"), Lit("19200")}};

}  // namespace

Text AdjustConnectRate(const Text& rate, const Text& rate_mode) {
  if (!Equal(rate_mode, Lit("3"))) return rate;
  for (const Raise& r : kRaises) {
    if (Equal(rate, r.from)) return r.to;
  }
  return NumericAbove(rate, Lit("19200")) ? Lit("38400") : rate;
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
void RefuseUnsafe(const Text& word, Site site) {
  for (const char* p = word.bytes; p != word.bytes + word.len; ++p) {
    if (ChangesBatchLine(static_cast<unsigned char>(*p))) {
      RunTimeStop(kErrBadArgument, site);
    }
  }
}

}  // namespace

Text ComposeBbsCommand(const Text& rate, const Text& fourth,
                       bool error_corrected) {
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
