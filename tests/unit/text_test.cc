// Text values: upper-casing, equality, the command tail and the
// limits of the text space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/posix.h"
#include "text/text.h"

namespace {

Text T(const std::string& s) { return Text{s.data(), static_cast<unsigned>(s.size())}; }
std::string S(Text t) { return std::string(t.bytes, t.len); }

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTextSpace(); }
};

TEST_F(TextTest, UpperCaseMapsAsciiAndSevenCodePageLetters) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string up = S(UpperCase(kAtNowhere, T(all)));
  ASSERT_EQ(up.size(), 256u);
  const std::pair<int, int> letters[] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                         {0x86, 0x8F}, {0x87, 0x80}, {0x94, 0x99},
                                         {0xA4, 0xA5}};
  for (int b = 0; b < 256; ++b) {
    int want = b >= 'a' && b <= 'z' ? b - 32 : b;
    for (auto [from, to] : letters) {
      if (b == from) want = to;
    }
    EXPECT_EQ(static_cast<unsigned char>(up[static_cast<size_t>(b)]), want)
        << "byte " << b;
  }
}

TEST_F(TextTest, EqualityIsExact) {
  EXPECT_TRUE(Equal(kEmpty, Lit("")));
  EXPECT_TRUE(Equal(Lit("FDSW"), Lit("FDSW")));
  EXPECT_FALSE(Equal(Lit("/None"), Lit("/NONE")));
  EXPECT_FALSE(Equal(Lit("FDSW"), Lit("FDSW ")));
  EXPECT_FALSE(Equal(Lit("A"), kEmpty));
}

TEST_F(TextTest, CommandTailDropsOnlyLeadingSpaces) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  } cases[] = {
      {{}, ""},
      {{"C:\\WC", "FDSW", "3", "2", ""}, "C:\\WC FDSW 3 2 "},
      {{"", "", "fdsw"}, "fdsw"},
      {{"\tfdsw", "x  "}, "\tfdsw x  "},
      {{"   "}, ""},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("talmo")};
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    posix::Start(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(S(CommandTail(kAtNowhere)), c.tail);
  }
}

TEST_F(TextTest, BuilderStopsPastTheLongestText) {
  std::string longest(kMaxText, 'x');
  TextBuilder b(kAtNowhere);
  b.Append(T(longest));
  EXPECT_EQ(b.Finish().len, kMaxText);
  EXPECT_EXIT(
      {
        TextBuilder c(kAtNowhere);
        c.Append(T(longest));
        c.AppendByte('y');
      },
      ::testing::ExitedWithCode(15), "");
}

TEST_F(TextTest, RunningOutOfTextSpaceStopsWith7) {
  std::string longest(kMaxText, 'x');
  EXPECT_EXIT(
      for (;;) {
        TextBuilder b(kAtNowhere);
        b.Append(T(longest));
        b.Finish();
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
