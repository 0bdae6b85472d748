// number.cc - comparing the numeric value of a word with a limit.
#include "text/number.h"

#include "platform/ascii.h"

namespace {

constexpr unsigned kSignificantDigits = 18;  // later digits add nothing
constexpr unsigned kExponentCap = 9999;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The worth of c as a digit of a based number, or 36 when it is none.
unsigned DigitWorth(unsigned char c) {
  c = ascii::Upper(c);
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10u;
  return 36;
}

// Whether value (0 to 32767) is greater than limit.
bool WholeAbove(unsigned value, const Text& limit) {
  unsigned bound = 0;  // at most 32,769: it fits 16 bits
  for (unsigned i = 0; i < limit.len; ++i) {
    if (bound > 3276) return false;  // the limit passes 32,767
    bound = bound * 10 + (limit.at(i) - '0');
  }
  return value > bound;
}

// The based number whose "&" is at text[i - 1].
bool BasedAbove(const Text& text, unsigned i, const Text& limit) {
  if (i >= text.len) return false;
  unsigned shift = 3;  // octal: the byte itself may be the first digit
  switch (ascii::Upper(text.at(i))) {
    case 'H': shift = 4; ++i; break;
    case 'O': case 'Q': ++i; break;
    case 'B': shift = 1; ++i; break;
    default: break;
  }
  unsigned value = 0;
  bool any = false;
  for (; i < text.len; ++i) {
    unsigned worth = DigitWorth(text.at(i));
    if (worth >= 1u << shift) break;
    if (value > (0xFFFFu >> shift)) return false;  // past 16 bits: 0
    value = (value << shift) | worth;
    any = true;
  }
  return any && value <= 0x7FFF && WholeAbove(value, limit);
}

// The first byte from p on that is not a decimal digit, or end.
const char* SkipDigits(const char* p, const char* end) {
  while (p != end && IsDigit(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The first byte from p on that is not a 0, or end.
const char* SkipZeros(const char* p, const char* end) {
  while (p != end && *p == '0') ++p;
  return p;
}

// The decimal number that starts at text[i].
bool DecimalAbove(const Text& text, unsigned i, const Text& limit) {
  const char* p = text.bytes + i;
  const char* const end = text.bytes + text.len;
  if (p != end && *p == '-') return false;  // never above 1
  if (p != end && *p == '+') ++p;
  // The digits and their point: where the first significant digit is, and
  // how many places lie from it to the point, counted as the significant
  // digits before the point less the zeros after it that come first.
  const char* first = SkipZeros(p, end);
  p = SkipDigits(first, end);
  unsigned whole = static_cast<unsigned>(p - first);
  unsigned zeros = 0;
  if (p != end && *p == '.') {
    ++p;
    if (whole == 0) {
      first = SkipZeros(p, end);
      zeros = static_cast<unsigned>(first - p);
      p = first;
    }
    p = SkipDigits(p, end);
  }
  if (first == p) return false;  // 0, whatever follows
  const char* const digits_end = p;
  unsigned exponent = 0;
  bool minus = false;
  if (p != end && (ascii::Upper(static_cast<unsigned char>(*p)) == 'E' ||
                   ascii::Upper(static_cast<unsigned char>(*p)) == 'D')) {
    ++p;
    if (p != end && *p == '-') {
      minus = true;
      ++p;
    } else if (p != end && *p == '+') {
      ++p;
    }
    for (; p != end && IsDigit(static_cast<unsigned char>(*p)); ++p) {
      // From 1,000 on, one more digit passes the cap.
      unsigned digit = static_cast<unsigned char>(*p) - '0';
      exponent = exponent < 1000 ? exponent * 10 + digit : kExponentCap;
    }
  }
  // The value lies in [10^(places-1), 10^places); so does the limit for its
  // own number of digits. Only equal places need the digits compared. A
  // word holds at most 32,750 digits: with an exponent of 9,999 each side
  // of the difference fits 16 bits.
  unsigned up = whole + (minus ? 0 : exponent);
  unsigned down = zeros + (minus ? exponent : 0);
  if (up <= down) return false;  // below 1
  unsigned places = up - down;
  if (places < limit.len) return false;
  if (places > limit.len) return true;
  unsigned k = 0;  // significant digits compared
  for (p = first; p != digits_end && k < kSignificantDigits; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '.') continue;
    if (k < limit.len) {
      if (c != limit.at(k)) return c > limit.at(k);
    } else if (c != '0') {
      return true;
    }
    ++k;
  }
  return false;  // equal: the digits not written are zeros
}

}  // namespace

bool NumericAbove(const Text& text, const Text& limit) {
  unsigned i = 0;
  while (i < text.len &&
         (text.at(i) == ' ' || text.at(i) == '\t' || text.at(i) == '\n')) {
    ++i;
  }
  if (i < text.len && text.at(i) == '&') return BasedAbove(text, i + 1, limit);
  return DecimalAbove(text, i, limit);
}
