// command_words.h - the four words of TALMO's command line.
#ifndef TALMO_MAIN_COMMAND_WORDS_H
#define TALMO_MAIN_COMMAND_WORDS_H

#include "text/text.h"

// Each word is empty when the command line has fewer words. Only the
// mailer identifier is upper-cased; the others stay as typed.
struct CommandWords {
  Text directory;  // where the launch batch is written
  Text mailer;     // "IM", "FDNC", "FDSW" or "FDML"
  Text rate_mode;  // "3" turns the connect-rate adjustment on
  Text node;       // names "dobbsN.bat" (FDML) and "DOWCN.BAT"
};

#endif  // TALMO_MAIN_COMMAND_WORDS_H
