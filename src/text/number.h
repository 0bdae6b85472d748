// number.h - the numeric value at the front of a word: decimal numbers with
// an optional exponent, and &H / &O / &Q / &B based whole numbers.
#ifndef TALMO_TEXT_NUMBER_H
#define TALMO_TEXT_NUMBER_H

#include "text/text.h"

// A number as read from the text, before it becomes floating point.
struct Number {
  enum Kind { kZero, kHuge, kDecimal, kWhole };
  Kind kind;
  bool negative;              // kHuge, kDecimal: the sign, applied last
  unsigned long long digits;  // kDecimal: up to 18 significant digits
  int count;                  // kDecimal: how many digits `digits` holds
  long magnitude;             // kDecimal: places from the first digit to the
                              // decimal point, exponent included: up to
                              // 32,750 digits and 9,999 more either way
  int whole;                  // kWhole: -32768 to 32767
};

// Reads the number at the front of text; the rest is ignored. Text that
// holds no number gives kZero. Never fails.
Number ReadNumber(Text text);

// The value of the number at the front of text, with a 64-bit mantissa
// where the platform has one. Magnitudes of 10^4933 and more give 2^127.
long double NumericValue(Text text);

// Whether NumericValue(text) is greater than limit (limit >= 1), decided
// exactly on the decimal digits, so that every build compares alike
// whatever its floating point.
bool NumericAbove(Text text, unsigned long limit);

#endif  // TALMO_TEXT_NUMBER_H
