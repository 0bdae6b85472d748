// Fuzz target: NumericValue over any text. Decimal numbers within double
// range match the C library's strtold on the same 18 significant digits;
// the rate test NumericAbove(text, 19200) always agrees with the value.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "fuzz_check.h"
#include "text/number.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the front of text, as the rules read it, in the
// form "-DDD...e-NN" with at most 18 digits; "" when the text starts with
// "&" or the magnitude is out of double range; "0" when there is no
// significant digit.
std::string DecimalForm(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '&') return "";
  std::string sign;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++];
  std::string digits;      // significant digits, the first 18 kept
  long magnitude = 0;      // places from the first significant digit to the point
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    bool significant = !digits.empty() || c != '0';
    if (!significant) {
      if (point) --magnitude;
      continue;
    }
    if (digits.size() < 18) digits += c;
    if (!point) ++magnitude;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' ||
                          text[i] == 'd')) {
    ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
    long exponent = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      exponent = std::min(9999L, exponent * 10 + (text[i] - '0'));
    }
    magnitude += minus ? -exponent : exponent;
  }
  if (digits.empty()) return "0";
  if (magnitude > 300 || magnitude < -300) return "";
  return sign + digits + "e" + std::to_string(magnitude - static_cast<long>(digits.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Text t{text.data(), static_cast<unsigned>(text.size())};
  long double value = NumericValue(t);
  CHECK(!std::isnan(value));
  CHECK(NumericAbove(t, 19200) == (value > 19200));

  std::string form = DecimalForm(text);
  if (form.empty()) return 0;
  long double want = strtold(form.c_str(), nullptr);
  if (want == 0) {
    CHECK(value == 0);
    return 0;
  }
  // A product or quotient of one power of ten: within a few units in the
  // last place of a 64-bit mantissa.
  long double error = std::fabs((value - want) / want);
  if (error > 0x1p-60L) {
    fprintf(stderr, "text '%s': value %.21Lg, strtold(%s) %.21Lg\n",
            text.c_str(), value, form.c_str(), want);
  }
  CHECK(error <= 0x1p-60L);
  return 0;
}
