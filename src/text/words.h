// words.h - cutting a line into numbered words at a one-character delimiter.
#ifndef TALMO_TEXT_WORDS_H
#define TALMO_TEXT_WORDS_H

#include "text/text.h"

// Splits text into at most max words. words[0] .. words[max - 1] are slots
// 1 to max; every slot is emptied first, and slots that no word reaches
// stay empty. A run of delimiters counts as one; delimiters before the
// first word and after the last are ignored; the text after word max is not
// looked at. count receives the number of words found. Words are views into
// text. Never fails.
void SplitWords(const Text& text, Text* words, int max, int* count,
                const Text& delimiter);

#endif  // TALMO_TEXT_WORDS_H
