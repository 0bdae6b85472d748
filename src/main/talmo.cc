// talmo.cc - TALMO's run: take the command words, answer a lone help or
// version word, pick the mailer, and hand the run to that mailer's drop-file
// reader.
#include "mailer/mailer.h"
#include "main/help.h"
#include "platform/platform.h"
#include "text/console.h"
#include "text/words.h"

namespace {

constexpr int kCommandWords = 4;  // words after the fourth are ignored

}  // namespace

// Hands the run to the mailer's handler, which does not come back: it ends
// the run after the launch batch, or at its first failure. Only a mailer
// that none of the profiles names goes on to the beep.
void RunTalmo() {
  Text words[kCommandWords];
  int count = 0;
  SplitWords(CommandTail(kAtCommandTail), words, kCommandWords, &count,
             Lit(" "));
  if (count == 1) AnswerOption(words[0]);
  CommandWords command{words[0], UpperCase(kAtMailerId, words[1]), words[2],
                       words[3]};
  if (const MailerProfile* profile = FindMailerProfile(command.mailer)) {
    ReadDropFile(*profile, command);
  }
  Beep();
  ConsoleLine(Lit("No valid mailer specified"));
  EndRun(kExitNoMailer);
}
