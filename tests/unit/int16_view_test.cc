// The reading of numbers as a 16-bit build sees it. number.cc is built here
// with every int made a short, so a value stored in an int wraps past 32,767
// as it does on the 8086; the host then shows what TALMO.COM would answer.
#include <gtest/gtest.h>

#include <string>

#include "text/number.h"

namespace {

Text T(const std::string& s) { return Text{s.data(), static_cast<unsigned>(s.size())}; }

TEST(SixteenBitView, ValuesPastSixteenBitsCompareAlike) {
  const std::string ones(32740, '1');
  const std::string point = "." + std::string(32740, '0') + "1";
  const struct {
    std::string text;
    bool above;
  } cases[] = {
      {"1E9999", true},         {"1E10000", true},        {"1E99999", true},
      {"1E65536", true},        {"1E-99999", false},      {"1E-65536", false},
      {ones + "E9999", true},   {ones + "E-9999", true},  {point + "E-9999", false},
      {point + "E9999", false}, {"&H7FFF", true},         {"&H8000", false},
      {"&HFFFF", false},        {"&O177777", false},      {"&B1111111111111111", false},
      {"&H10000", false},       {"32768", true},          {"65536", true},
      {"4294967296", true},     {"19200.000000000000001", false},
      {"1E999999999999", true}, {"0.0001E-4928", false},  {"&H8001", false},
      {"&O100000", false},      {"&B1000000000000000", false},
      {"&O200000", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumericAbove(T(c.text), Lit("19200")), c.above) << c.text.substr(0, 24);
  }
}

}  // namespace
