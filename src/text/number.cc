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

// The decimal number that starts at text[i].
bool DecimalAbove(const Text& text, unsigned i, const Text& limit) {
  if (i < text.len && text.at(i) == '-') return false;  // never above 1
  if (i < text.len && text.at(i) == '+') ++i;
  // The digits and their point: where the first significant digit is, and
  // how many places lie from it to the point, counted as the significant
  // digits before the point less the zeros after it that come first.
  unsigned first = text.len;  // none yet
  unsigned whole = 0, zeros = 0;
  bool point = false;
  for (; i < text.len; ++i) {
    unsigned char c = text.at(i);
    if (c == '.') {
      if (point) break;
      point = true;
    } else if (!IsDigit(c)) {
      break;
    } else if (first < text.len || c != '0') {
      if (first == text.len) first = i;
      if (!point) ++whole;
    } else if (point) {
      ++zeros;
    }
  }
  if (first == text.len) return false;  // 0, whatever follows
  unsigned end = i;
  unsigned exponent = 0;
  bool minus = false;
  if (i < text.len && (ascii::Upper(text.at(i)) == 'E' ||
                       ascii::Upper(text.at(i)) == 'D')) {
    ++i;
    if (i < text.len && (text.at(i) == '+' || text.at(i) == '-')) {
      minus = text.at(i) == '-';
      ++i;
    }
    for (; i < text.len && IsDigit(text.at(i)); ++i) {
      // From 1,000 on, one more digit passes the cap.
      exponent = exponent < 1000 ? exponent * 10 + (text.at(i) - '0')
                                 : kExponentCap;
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
  for (unsigned j = first; j < end && k < kSignificantDigits; ++j) {
    unsigned char c = text.at(j);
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
