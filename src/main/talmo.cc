// talmo.cc - TALMO's run: take the command words, pick the mailer, and hand
// the run to that mailer's drop-file reader.
#include "mailer/mailer.h"
#include "text/console.h"
#include "text/words.h"

void RunTalmo() {
  Text words[4];
  int count = 0;
  SplitWords(CommandTail(kAtCommandTail), words, 4, &count, Lit(" "));
  CommandWords command{words[0], UpperCase(kAtMailerId, words[1]), words[2],
                       words[3]};
  if (const MailerProfile* profile = FindMailerProfile(command.mailer)) {
    ReadDropFile(*profile, command);
  }
  Beep(kAtBeep);
  ConsoleLine(Lit("No valid mailer specified"));
  EndRun(kExitNoMailer);
}
