// Fuzz target: SplitWords over any text, word count and delimiter, against
// a plain model of the splitting rules.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "text/words.h"

namespace {

// The words the rules give: pieces between delimiters, runs of delimiters
// counting as one, at most max of them. A delimiter that is not one byte
// never matches, so the whole text is one word.
std::vector<std::string> Model(const std::string& text, int max,
                               const std::string& delimiter) {
  std::vector<std::string> words;
  bool in_word = false;
  for (char c : text) {
    if (delimiter.size() == 1 && c == delimiter[0]) {
      in_word = false;
      continue;
    }
    if (!in_word) {
      if (static_cast<int>(words.size()) == max) break;
      words.emplace_back();
      in_word = true;
    }
    words.back() += c;
  }
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int max = data[0] % 8;
  size_t delimiter_len = data[1] % 3;
  if (size < 2 + delimiter_len) return 0;
  std::string delimiter(reinterpret_cast<const char*>(data + 2), delimiter_len);
  std::string text(reinterpret_cast<const char*>(data + 2 + delimiter_len),
                   size - 2 - delimiter_len);

  constexpr int kSlots = 8;
  Text words[kSlots + 1];
  for (Text& w : words) w = Text{"stale", 5};
  int count = -1;
  Text in{text.data(), static_cast<unsigned>(text.size())};
  SplitWords(in, words, max, &count,
             Text{delimiter.data(), static_cast<unsigned>(delimiter.size())});

  std::vector<std::string> want = Model(text, max, delimiter);
  CHECK(count == static_cast<int>(want.size()));
  for (int i = 0; i < max; ++i) {
    std::string got(words[i].bytes, words[i].len);
    CHECK(got == (i < count ? want[static_cast<size_t>(i)] : ""));
    // Each word is a view into the text itself.
    if (words[i].len > 0) {
      CHECK(words[i].bytes >= in.bytes &&
            words[i].bytes + words[i].len <= in.bytes + in.len);
    }
  }
  CHECK(words[max].len == 5);  // the slot after max is never touched
  return 0;
}
