// mailer.h - the four mailers TALMO serves and how each lays out the first
// line of its drop file.
#ifndef TALMO_MAILER_MAILER_H
#define TALMO_MAILER_MAILER_H

#include "text/text.h"

// The four words of TALMO's command line. Each is empty when the command
// line has fewer words. Only the mailer identifier is upper-cased; the
// others stay as typed.
struct CommandWords {
  Text directory;  // where the launch batch is written
  Text mailer;     // "IM", "FDNC", "FDSW" or "FDML"
  Text rate_mode;  // "3" turns the connect-rate adjustment on
  Text node;       // names "dobbsN.bat" (FDML) and "DOWCN.BAT"
};

struct MailerProfile {
  Text id;                  // mailer identifier, upper case
  bool node_in_name;        // drop file "dobbs" + node + ".bat"
  int words;                // words of the first line that are kept
  int marker;               // which word is the error-correction marker
  Text no_correction[2];    // marker values meaning no error correction
  int no_correction_count;
};

// The profile whose identifier equals id exactly, or nullptr.
const MailerProfile* FindMailerProfile(const Text& id);

// The handler of a known mailer, named for its first step but doing the
// whole rest of the run: reads the first line of the mailer's drop file,
// adjusts the rate, builds the BBS command line and writes the launch batch.
// Does not return: the run ends after the launch batch, or at the first
// failure.
[[noreturn]] void ReadDropFile(const MailerProfile& profile,
                               const CommandWords& command);

#endif  // TALMO_MAILER_MAILER_H
