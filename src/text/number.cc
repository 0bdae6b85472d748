// number.cc - reading the numeric value of a word.
#include "text/number.h"

#include "platform/ascii.h"

namespace {

constexpr int kMantissaDigits = 18;
constexpr int kExponentCap = 9999;
constexpr int kHugeMagnitude = 4933;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The worth of c as a digit of a based number, or 36 when it is none.
unsigned DigitWorth(unsigned char c) {
  c = ascii::Upper(c);
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10u;
  return 36;
}

Number Zero() { return Number{Number::kZero, false, 0, 0, 0, 0}; }

// "&" has been seen at text[i - 1].
Number ReadBased(Text text, unsigned i) {
  if (i >= text.len) return Zero();
  unsigned base = 8;
  switch (ascii::Upper(text.at(i))) {
    case 'H': base = 16; ++i; break;
    case 'O': case 'Q': base = 8; ++i; break;
    case 'B': base = 2; ++i; break;
    default: break;  // the byte itself is the first octal digit
  }
  unsigned long value = 0;
  bool any = false;
  for (; i < text.len; ++i) {
    unsigned worth = DigitWorth(text.at(i));
    if (worth >= base) break;
    value = value * base + worth;
    if (value > 65535) return Zero();
    any = true;
  }
  if (!any) return Zero();
  Number n = Zero();
  n.kind = Number::kWhole;
  // 8000 to FFFF are the negative words; the subtraction is done in long,
  // where it cannot overflow, and its result fits an int.
  long word = static_cast<long>(value);
  n.whole = static_cast<int>(word > 32767 ? word - 65536 : word);
  return n;
}

Number ReadDecimal(Text text, unsigned i) {
  Number n = Zero();
  if (i < text.len && (text.at(i) == '+' || text.at(i) == '-')) {
    n.negative = text.at(i) == '-';
    ++i;
  }
  bool point = false, any = false, significant = false;
  for (; i < text.len; ++i) {
    unsigned char c = text.at(i);
    if (c == '.') {
      if (point) break;
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    any = true;
    if (!significant && c == '0') {
      if (point) --n.magnitude;  // zeros only place the point
      continue;
    }
    significant = true;
    if (n.count < kMantissaDigits) {
      n.digits = n.digits * 10 + (c - '0');
      ++n.count;
    }
    if (!point) ++n.magnitude;
  }
  if (i < text.len) {
    unsigned char e = ascii::Upper(text.at(i));
    if (e == 'E' || e == 'D') {
      ++i;
      bool minus = false;
      if (i < text.len && (text.at(i) == '+' || text.at(i) == '-')) {
        minus = text.at(i) == '-';
        ++i;
      }
      // In long: one more digit takes a capped exponent to 99,999.
      long exponent = 0;
      for (; i < text.len && IsDigit(text.at(i)); ++i) {
        exponent = exponent * 10 + (text.at(i) - '0');
        if (exponent > kExponentCap) exponent = kExponentCap;
      }
      n.magnitude += minus ? -exponent : exponent;
    }
  }
  if (!any || !significant || n.magnitude <= -kHugeMagnitude) {
    bool negative = n.negative;
    n = Zero();
    n.negative = negative;
    return n;
  }
  n.kind = n.magnitude >= kHugeMagnitude ? Number::kHuge : Number::kDecimal;
  return n;
}

long double PowerOfTen(int n) {
  long double result = 1, square = 10;
  for (; n > 0; n >>= 1) {
    if (n & 1) result *= square;
    square *= square;
  }
  return result;
}

// 10^n as a whole number, n from 0 to 19.
unsigned long long WholePowerOfTen(int n) {
  unsigned long long p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

int DecimalPlaces(unsigned long value) {
  int places = 0;
  for (; value > 0; value /= 10) ++places;
  return places;
}

}  // namespace

Number ReadNumber(Text text) {
  unsigned i = 0;
  while (i < text.len &&
         (text.at(i) == ' ' || text.at(i) == '\t' || text.at(i) == '\n')) {
    ++i;
  }
  if (i < text.len && text.at(i) == '&') return ReadBased(text, i + 1);
  return ReadDecimal(text, i);
}

long double NumericValue(Text text) {
  Number n = ReadNumber(text);
  long double value = 0;
  switch (n.kind) {
    case Number::kZero:
      return 0;
    case Number::kWhole:
      return n.whole;
    case Number::kHuge:
      value = 170141183460469231731687303715884105728.0L;  // 2^127
      break;
    case Number::kDecimal: {
      // A decimal's magnitude lies within +-4932, so the shift fits an int.
      int shift = static_cast<int>(n.magnitude - n.count);
      value = static_cast<long double>(n.digits);
      value = shift >= 0 ? value * PowerOfTen(shift)
                         : value / PowerOfTen(-shift);
      break;
    }
  }
  return n.negative ? -value : value;
}

bool NumericAbove(Text text, unsigned long limit) {
  Number n = ReadNumber(text);
  switch (n.kind) {
    case Number::kZero:
      return false;
    case Number::kWhole:
      return n.whole > 0 && static_cast<unsigned long>(n.whole) > limit;
    case Number::kHuge:
      return !n.negative;
    case Number::kDecimal:
      break;
  }
  if (n.negative) return false;
  // The value lies in [10^(magnitude-1), 10^magnitude); so does the limit
  // for its own number of places. Only equal magnitudes need the digits.
  int places = DecimalPlaces(limit);
  if (n.magnitude != places) return n.magnitude > places;
  // Both sides scaled to n.count places: no division, no rounding.
  if (n.count >= places) {
    return n.digits > limit * WholePowerOfTen(n.count - places);
  }
  return n.digits * WholePowerOfTen(places - n.count) > limit;
}
