// number.h - the numeric value at the front of a word, as the rate
// adjustment compares it: decimal numbers with an optional exponent, and
// &H / &O / &Q / &B based whole numbers.
#ifndef TALMO_TEXT_NUMBER_H
#define TALMO_TEXT_NUMBER_H

#include "text/text.h"

// Whether the number at the front of text is greater than limit, a whole
// number in decimal digits whose first is not 0 ("19200"). The rest of the
// text is ignored, and so are spaces, tabs and line feeds before it.
// - A decimal number has an optional sign, digits with at most one point,
//   and an optional exponent (E or D, an optional sign, digits; past 9,999
//   it is 9,999). Only its first 18 significant digits count.
// - "&H", "&O" or "&Q", "&B" and a lone "&" start a hexadecimal, octal,
//   binary and octal whole number of 16 bits: 8000 to FFFF are the negative
//   words, and more than 16 bits is 0.
// - Text that holds no number is 0.
// Decided on the digits themselves, with no arithmetic wider than 16 bits
// per digit, so that every build compares alike whatever its floating
// point, and an 8086 compares cheaply. Never fails.
bool NumericAbove(const Text& text, const Text& limit);

#endif  // TALMO_TEXT_NUMBER_H
