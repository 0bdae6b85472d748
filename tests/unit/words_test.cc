// The word splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/words.h"

namespace {

struct Case {
  std::string text;
  int max;
  std::string delimiter;
  std::vector<std::string> words;  // all max slots
  int count;
};

TEST(SplitWords, Cases) {
  const Case cases[] = {
      {"", 4, " ", {"", "", "", ""}, 0},
      {"   ", 4, " ", {"", "", "", ""}, 0},
      {"  a  b ", 4, " ", {"a", "b", "", ""}, 2},
      {"a b c d e f g", 6, " ", {"a", "b", "c", "d", "e", "f"}, 6},
      {"a\tb c", 4, " ", {"a\tb", "c", "", ""}, 2},
      {"x\ny\r z\x1a", 3, " ", {"x\ny\r", "z\x1a", ""}, 2},
      {"1 16800 x 2 y /ARQ", 6, " ", {"1", "16800", "x", "2", "y", "/ARQ"}, 6},
      {"a b", 4, "  ", {"a b", "", "", ""}, 1},
      {"a,b,,c", 4, ",", {"a", "b", "c", ""}, 3},
  };
  for (const Case& c : cases) {
    Text words[6];
    for (Text& w : words) w = Lit("junk");
    int count = -1;
    SplitWords(Text{c.text.data(), static_cast<unsigned>(c.text.size())}, words,
               c.max, &count,
               Text{c.delimiter.data(), static_cast<unsigned>(c.delimiter.size())});
    EXPECT_EQ(count, c.count) << c.text;
    for (int i = 0; i < c.max; ++i) {
      EXPECT_EQ(std::string(words[i].bytes, words[i].len), c.words[static_cast<size_t>(i)])
          << c.text << " slot " << i + 1;
    }
  }
}

}  // namespace
