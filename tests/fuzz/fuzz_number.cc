// Fuzz target: NumericAbove over any text, against a model of how a word
// reads: its decimal number, cut to 18 significant digits, read by the C
// library's strtold, or its based whole number; for limits on both sides of
// every width that the reading rules turn on.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "fuzz_check.h"
#include "text/number.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Worth(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

// The value of the based number after "&" at text[i - 1]: -32768 to 32767.
long BasedValue(const std::string& text, size_t i) {
  int base = 8;
  if (i < text.size()) {
    switch (text[i]) {
      case 'H': case 'h': base = 16; ++i; break;
      case 'O': case 'o': case 'Q': case 'q': ++i; break;
      case 'B': case 'b': base = 2; ++i; break;
      default: break;
    }
  }
  long value = 0;
  for (; i < text.size() && Worth(text[i]) < base; ++i) {
    value = value * base + Worth(text[i]);
    if (value > 65535) return 0;
  }
  return value > 32767 ? value - 65536 : value;
}

// Whether the decimal number at text[i] is above limit: the rules' digits
// and magnitude, read by strtold where they are within its range.
bool DecimalAbove(const std::string& text, size_t i, const std::string& limit) {
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string digits;  // significant digits, the first 18 kept
  long magnitude = 0;  // places from the first significant digit to the point
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    if (digits.empty() && c == '0') {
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
  if (digits.empty() || negative) return false;
  if (magnitude > 300) return true;
  if (magnitude < -300) return false;
  std::string form = digits + "e" +
                     std::to_string(magnitude - static_cast<long>(digits.size()));
  return strtold(form.c_str(), nullptr) > strtold(limit.c_str(), nullptr);
}

bool Above(const std::string& text, const std::string& limit) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '&') {
    return BasedValue(text, i + 1) > strtol(limit.c_str(), nullptr, 10);
  }
  return DecimalAbove(text, i, limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kLimits[] = {
      "1", "9", "10", "19199", "19200", "19201", "32767", "32768", "65536",
      "4294967296", "999999999999999999", "100000000000000000000"};
  std::string text(reinterpret_cast<const char*>(data), size);
  Text t{text.data(), static_cast<unsigned>(text.size())};
  for (const std::string& limit : kLimits) {
    bool above = NumericAbove(t, Text{limit.data(), static_cast<unsigned>(limit.size())});
    if (above != Above(text, limit)) {
      fprintf(stderr, "text '%s' against %s: NumericAbove says %d\n",
              text.c_str(), limit.c_str(), above);
    }
    CHECK(above == Above(text, limit));
  }
  return 0;
}
