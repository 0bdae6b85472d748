// words.cc - the word splitter.
#include "text/words.h"

void SplitWords(Text text, Text* words, int max, int* count, Text delimiter) {
  for (int slot = 0; slot < max; ++slot) words[slot] = kEmpty;
  *count = 0;
  bool in_word = false;
  for (unsigned i = 0; i < text.len; ++i) {
    if (Equal(Text{text.bytes + i, 1}, delimiter)) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      if (*count == max) return;
      words[(*count)++] = Text{text.bytes + i, 0};
      in_word = true;
    }
    ++words[*count - 1].len;  // words are contiguous: appending is growing
  }
}
