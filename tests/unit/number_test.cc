// The numeric value of a word, as the rate adjustment compares it with a
// limit: each case gives a limit and whether the word's value is above it.
// A whole value v shows as above v - 1 and not above v.
#include <gtest/gtest.h>

#include <string>

#include "text/number.h"

namespace {

Text T(const std::string& s) { return Text{s.data(), static_cast<unsigned>(s.size())}; }

struct Case {
  std::string text;
  std::string limit;
  bool above;
};

void Check(const Case& c) {
  EXPECT_EQ(NumericAbove(T(c.text), T(c.limit)), c.above)
      << '"' << c.text.substr(0, 40) << "\" against " << c.limit;
}

TEST(NumericAbove, HowAWordReads) {
  const Case cases[] = {
      // Decimal numbers: what comes before them and what ends them.
      {"19200", "19199", true},     {"19200", "19200", false},
      {" 28800", "28799", true},    {"\t28800", "28799", true},
      {"\n28800", "28799", true},  {"\r28800", "1", false},
      {"28800bps", "28799", true},  {"28800bps", "28800", false},
      {"19,200", "18", true},       {"19,200", "19", false},
      {"- 5", "1", false},          {"", "1", false},
      {"/ARQ", "1", false},         {"-", "1", false},
      {".", "1", false},            {"000", "1", false},
      {"+19201", "19200", true},    {"+19201", "19201", false},
      {"07200", "7199", true},      {"07200", "7200", false},
      {"019201", "19200", true},    {"+38400", "19200", true},
      {"-28800", "19200", false},   {"-28800", "1", false},
      // A second point ends the number; fractions lie between wholes.
      {"1.2.3", "1", true},         {"1.2.3", "2", false},
      {".5", "1", false},           {"-.5", "1", false},
      {"0.005", "1", false},        {"19199.999999999999", "19200", false},
      {"19199.999999999999", "19199", true},
      // Exponents, E or D, with a sign; none after the letter is 0.
      {"2.88E4", "28799", true},    {"2.88E4", "28800", false},
      {"2.88d4", "28799", true},    {"1e+3", "999", true},
      {"1e+3", "1000", false},      {"1E-2", "1", false},
      {"12E", "11", true},          {"12E", "12", false},
      {"1.92E4", "19200", false},   {"1.9200001E4", "19200", true},
      {"192E2", "19200", false},    {"192E2", "19199", true},
      {"0.192E5", "19200", false},  {"19201E-9999", "1", false},
      {"0.0000000000000000001E23", "9999", true},
      {"0.0000000000000000001E23", "10000", false},
      // Magnitudes far past any limit, either way.
      {"1E4932", "99999999999999999999", true},  {"-1E4932", "1", false},
      {"1E99999", "19200", true},   {"1E-5000", "1", false},
      // Only the first 18 significant digits count; the rest still place
      // the point.
      {"1234567890123456789012", "1234567890123456779999", true},
      {"1234567890123456789012", "1234567890123456780000", false},
      {"1000000000000000009", "999999999999999999", true},
      {"1000000000000000009", "1000000000000000000", false},
      {"19200.0000000000009", "19200", true},
      {"19200.0000000000001", "19200", true},
      {"19200.00000000000009", "19200", false},
      {"19200.00000000000001", "19200", false},
      // Based whole numbers of 16 bits; 8000 to FFFF are negative.
      {"&H4B00", "19199", true},    {"&H4B00", "19200", false},
      {"&h4b01", "19200", true},    {"&H7FFF", "32766", true},
      {"&H7FFF", "32767", false},   {"&H8000", "1", false},
      {"&HFFFF", "1", false},       {"&H10000", "1", false},
      {"&B101", "4", true},         {"&B101", "5", false},
      {"&O17", "14", true},         {"&Q17", "14", true},
      {"&17", "14", true},          {"&17", "15", false},
      {"&19", "1", false},          {"&H", "1", false},
      {"&", "1", false},            {"&X1", "1", false},
      {"  &HZZ", "1", false},       {"&H4B01", "40000", false},
      {"&H4B01", "4294967296", false},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
