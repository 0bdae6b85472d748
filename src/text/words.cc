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
  // Each word's end found by memchr: a block search where a platform has
  // one, not a compiled loop a byte.
  const char mark = delimiter.bytes[0];
  const char* p = text.bytes;
  const char* const end = p + text.len;
  for (;;) {
    while (p != end && *p == mark) ++p;
    if (p == end || found == max) break;
    const char* stop = static_cast<const char*>(
        __builtin_memchr(p, mark, static_cast<unsigned>(end - p)));
    if (stop == nullptr) stop = end;
    words[found++] = Text{p, static_cast<unsigned>(stop - p)};
    p = stop;
  }
  *count = found;
}
