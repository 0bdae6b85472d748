// words.cc - the word splitter.
#include "text/words.h"

void SplitWords(const Text& text, Text* words, int max, int* count,
                const Text& delimiter) {
  Text* word = words;  // the next slot to fill
  Text* const last = words + (max > 0 ? max : 0);
  const char* p = text.bytes;
  const char* const end = p + text.len;
  if (delimiter.len != 1) {
    // No one-byte piece of the text equals it: the text is one word.
    if (p != end && word != last) *word++ = text;
  } else {
    // Each byte looked at once: the words of a drop file are a few bytes
    // long, shorter than a block search costs to start.
    const char mark = delimiter.bytes[0];
    while (p != end && word != last) {
      if (*p == mark) {
        ++p;
        continue;
      }
      const char* start = p;
      while (++p != end && *p != mark) {
      }
      *word++ = Text{start, static_cast<unsigned>(p - start)};
    }
  }
  *count = static_cast<int>(word - words);
  while (word != last) *word++ = kEmpty;
}
