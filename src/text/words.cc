// words.cc - the word splitter.
#include "text/words.h"

void SplitWords(Text text, Text* words, int max, int* count, Text delimiter) {
  for (int slot = 0; slot < max; ++slot) words[slot] = kEmpty;
  int found = 0;
  if (delimiter.len != 1) {
    // No one-byte piece of the text equals it: the text is one word.
    if (text.len > 0 && max > 0) words[found++] = text;
    *count = found;
    return;
  }
  const char mark = delimiter.bytes[0];
  unsigned i = 0;
  for (;;) {
    while (i < text.len && text.bytes[i] == mark) ++i;
    if (i == text.len || found == max) break;
    unsigned start = i;
    while (i < text.len && text.bytes[i] != mark) ++i;
    words[found++] = Text{text.bytes + start, i - start};
  }
  *count = found;
}
