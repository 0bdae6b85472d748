// ascii.h - the letters a-z and A-Z, and the fold of a-z to upper case that
// DOS names, the mailer identifier and the digits of based numbers all use.
// Written once for the core and every platform layer: it needs nothing.
#ifndef TALMO_PLATFORM_ASCII_H
#define TALMO_PLATFORM_ASCII_H

namespace ascii {

// c with a-z made A-Z; every other code stays as it is. Code is any
// character type (char, unsigned char, a UTF-16 unit), so that no caller
// converts a byte to fold it.
template <typename Code>
constexpr Code Upper(Code c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Code>(c - ('a' - 'A')) : c;
}

// Whether c is one of a-z or A-Z.
template <typename Code>
constexpr bool IsLetter(Code c) {
  return Upper(c) >= 'A' && Upper(c) <= 'Z';
}

}  // namespace ascii

#endif  // TALMO_PLATFORM_ASCII_H
