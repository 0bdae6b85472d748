// help.h - the help and version words, the only options TALMO knows.
#ifndef TALMO_MAIN_HELP_H
#define TALMO_MAIN_HELP_H

#include "text/text.h"

// When word is one of this platform's spellings of help ("--help", "-h",
// "/?") or version ("--version"), writes that text to standard output and
// ends the run with status 0; otherwise returns, and word is a folder like
// any other. Stops as WriteStandardOutput does when the text cannot be
// written whole.
void AnswerOption(const Text& word);

#endif  // TALMO_MAIN_HELP_H
