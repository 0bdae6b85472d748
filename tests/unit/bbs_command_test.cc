// The connect-rate adjustment and the BBS command line.
#include <gtest/gtest.h>

#include <string>

#include "expected.h"
#include "mailer/bbs_command.h"

namespace {

Text T(const std::string& s) { return Text{s.data(), static_cast<unsigned>(s.size())}; }
std::string S(Text t) { return std::string(t.bytes, t.len); }

TEST(AdjustConnectRate, RateTable) {
  const struct {
    std::string mode, rate, adjusted;
  } cases[] = {
      {"3", "7200", "9600"},     {"3", "12000", "14400"},  {"3", "16800", "19200"},
      {"3", "19200", "19200"},   {"3", "21600", "38400"},  {"3", "28800", "38400"},
      {"3", "38400", "38400"},   {"3", "2400", "2400"},    {"3", "9600", "9600"},
      {"3", "14400", "14400"},   {"3", "", ""},            {"3", "/ARQ", "/ARQ"},
      {"3", "07200", "07200"},   {"3", "016800", "016800"}, {"3", "57600bps", "38400"},
      {"3", "&H7FFF", "38400"},  {"3", "1E4932", "38400"}, {"3", "-28800", "-28800"},
      {"4", "7200", "7200"},     {"4", "16800", "16800"},  {"4", "28800", "28800"},
      {"", "7200", "7200"},      {"03", "7200", "7200"},   {"3.0", "28800", "28800"},
      {"3 ", "7200", "7200"},     {"3", "1E99999", "38400"}, {"3", "&H8000", "&H8000"},
      {"3", "4294967297", "38400"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(AdjustConnectRate(T(c.rate), T(c.mode))), c.adjusted)
        << "mode '" << c.mode << "' rate '" << c.rate << "'";
  }
}

TEST(ComposeBbsCommand, TwoForms) {
  EXPECT_EQ(S(ComposeBbsCommand(Lit("14400"), Lit("2"), false)), "WILDCAT /B 14400 2 /T");
  EXPECT_EQ(S(ComposeBbsCommand(Lit("14400"), Lit("2"), true)), "WILDCAT /B 14400MNP 2 /T");
  EXPECT_EQ(S(ComposeBbsCommand(kEmpty, Lit("2"), false)), "WILDCAT /B  2 /T");
  EXPECT_EQ(S(ComposeBbsCommand(kEmpty, kEmpty, true)), "WILDCAT /B MNP  /T");
  EXPECT_EQ(S(ComposeBbsCommand(T("\x80\xff/"), Lit("x"), false)),
            "WILDCAT /B \x80\xff/ x /T");
}

TEST(ComposeBbsCommand, RefusesWordsThatWouldChangeTheBatchLine) {
  std::string refused;
  for (int c = 0; c < 256; ++c) {
    if (support::Refused(static_cast<unsigned char>(c))) refused.push_back(static_cast<char>(c));
  }
  for (char c : refused) {
    std::string word = std::string("96") + c + "00";
    EXPECT_EXIT(ComposeBbsCommand(T(word), Lit("1"), false),
                ::testing::ExitedWithCode(5), "")
        << "rate byte " << static_cast<int>(c);
    EXPECT_EXIT(ComposeBbsCommand(Lit("9600"), T(word), true),
                ::testing::ExitedWithCode(5), "")
        << "fourth byte " << static_cast<int>(c);
  }
}

TEST(ComposeBbsCommand, LineLongerThanATextStops) {
  std::string big(kMaxText - 20, '1');
  EXPECT_EQ(ComposeBbsCommand(T(big), kEmpty, false).len, kMaxText - 20 + 15);
  std::string bigger(kMaxText - 10, '1');
  EXPECT_EXIT(ComposeBbsCommand(T(bigger), kEmpty, true),
              ::testing::ExitedWithCode(15), "");
}

}  // namespace
