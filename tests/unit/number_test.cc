// The numeric value of a word, and the exact "above" comparison the rate
// adjustment uses.
#include <gtest/gtest.h>

#include <string>

#include "text/number.h"

namespace {

Text T(const std::string& s) { return Text{s.data(), static_cast<unsigned>(s.size())}; }

constexpr long double kTwoTo127 = 170141183460469231731687303715884105728.0L;

TEST(NumericValue, Cases) {
  const struct {
    std::string text;
    long double value;
  } cases[] = {
      {"19200", 19200},     {" 28800", 28800},     {"\t28800", 28800},
      {"\n28800", 28800},   {"\r28800", 0},        {"28800bps", 28800},
      {"2.88E4", 28800},    {"2.88d4", 28800},     {"+19201", 19201},
      {"19,200", 19},       {"- 5", 0},            {"", 0},
      {"/ARQ", 0},          {"1.2.3", 1.2L},       {"12E", 12},
      {"-", 0},             {".", 0},              {".5", 0.5L},
      {"-.5", -0.5L},       {"0.005", 0.005L},     {"000", 0},
      {"1e+3", 1000},       {"1E-2", 0.01L},       {"07200", 7200},
      {"&H4B00", 19200},    {"&h4b01", 19201},     {"&HFFFF", -1},
      {"&H10000", 0},       {"&B101", 5},          {"&O17", 15},
      {"&Q17", 15},         {"&17", 15},           {"&19", 1},
      {"&H", 0},            {"&", 0},              {"&X1", 0},
      {"&H7FFF", 32767},    {"&H8000", -32768},    {"  &HZZ", 0},
      {"1E4932", kTwoTo127}, {"-1E4932", -kTwoTo127}, {"1E-5000", 0},
      {"1E99999", kTwoTo127}, {"1234567890123456789012", 1234567890123456780000.0L},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumericValue(T(c.text)), c.value) << '"' << c.text << '"';
  }
}

TEST(NumericValue, OnlyEighteenDigitsCount) {
  // The 19th significant digit adds nothing, but still moves the point.
  EXPECT_EQ(NumericValue(T("1000000000000000009")), 1000000000000000000.0L);
  EXPECT_EQ(NumericValue(T("19200.00000000000009")), 19200.0L);
  EXPECT_GT(NumericValue(T("19200.0000000000009")), 19200.0L);
}

TEST(NumericAbove, AgreesWithTheValue) {
  const std::string cases[] = {
      "19200", "19201", "19200.0000000000001", "19200.00000000000001",
      "19199.999999999999", "2.88E4", "1.92E4", "1.9200001E4", "192E2",
      "0.192E5", "&H4B00", "&H4B01", "&HFFFF", "-28800", "1E4932",
      "-1E4932", "1E-5000", "28800bps", "", "/ARQ", "+38400", "99999",
      "100000", "9999", "019201", "19201E-9999", "0.0000000000000000001E23",
  };
  for (const std::string& c : cases) {
    EXPECT_EQ(NumericAbove(T(c), 19200), NumericValue(T(c)) > 19200) << c;
  }
}

// Values that pass 16 bits while a word is read: a 16-bit int would wrap
// them, so every build must carry them in a wider type.
TEST(ReadNumber, ValuesPastSixteenBits) {
  const std::string ones(32740, '1');
  const std::string zeros(32740, '0');
  const struct {
    std::string text;
    Number::Kind kind;
    long magnitude;  // kDecimal and kHuge
    int whole;       // kWhole
  } cases[] = {
      {"1E9999", Number::kHuge, 10000, 0},
      {"1E10000", Number::kHuge, 10000, 0},
      {"1E99999", Number::kHuge, 10000, 0},
      {"1E999999999999", Number::kHuge, 10000, 0},
      {"1E-99999", Number::kZero, 0, 0},
      {"0.0001E-4928", Number::kDecimal, -4931, 0},
      {ones + "E9999", Number::kHuge, 42739, 0},
      {ones + "E-9999", Number::kHuge, 22741, 0},
      {"." + zeros + "1E-9999", Number::kZero, 0, 0},
      {"." + zeros + "1E9999", Number::kZero, 0, 0},
      {"&H7FFF", Number::kWhole, 0, 32767},
      {"&H8000", Number::kWhole, 0, -32768},
      {"&H8001", Number::kWhole, 0, -32767},
      {"&HFFFF", Number::kWhole, 0, -1},
      {"&O100000", Number::kWhole, 0, -32768},
      {"&O177777", Number::kWhole, 0, -1},
      {"&B1000000000000000", Number::kWhole, 0, -32768},
      {"&B1111111111111111", Number::kWhole, 0, -1},
      {"&H10000", Number::kZero, 0, 0},
      {"&O200000", Number::kZero, 0, 0},
  };
  for (const auto& c : cases) {
    Number n = ReadNumber(T(c.text));
    std::string shown = c.text.substr(0, 24);
    EXPECT_EQ(n.kind, c.kind) << shown;
    if (c.kind == Number::kWhole) {
      EXPECT_EQ(n.whole, c.whole) << shown;
    } else if (c.kind != Number::kZero) {
      EXPECT_EQ(n.magnitude, c.magnitude) << shown;
    }
  }
}

}  // namespace
