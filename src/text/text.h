// text.h - TALMO's text value: a counted run of bytes in the text space.
// Texts are views; new texts are built at the free end of the fixed text
// space and live until the run ends.
#ifndef TALMO_TEXT_TEXT_H
#define TALMO_TEXT_TEXT_H

#include "platform/platform.h"
#include "text/stop.h"

// The longest text value; growing beyond it stops the run with 15. Stated in
// the platform interface, whose text space is sized by it.
using platform::kMaxText;

// Functions take a Text by const reference (the inline Equal aside):
// TALMO.COM's compiler passes a struct on the stack, copied twice on the way.
struct Text {
  const char* bytes;
  unsigned len;

  unsigned char at(unsigned i) const {
    return static_cast<unsigned char>(bytes[i]);
  }
};

// A text over a string literal, without its terminator.
template <unsigned N>
constexpr Text Lit(const char (&s)[N]) {
  return Text{s, N - 1};
}

constexpr Text kEmpty{"", 0};

// The bytes typed after the program's name, without the leading spaces;
// trailing spaces and case stay. Stops with 15 when longer than kMaxText,
// and with 7 when the text space cannot hold it.
Text CommandTail(Site site);

// Exact equality: same length, same bytes. Inline: a call would copy both
// texts to the stack on a 16-bit build, which costs more than the test.
inline bool Equal(Text a, Text b) {
  return a.len == b.len && __builtin_memcmp(a.bytes, b.bytes, a.len) == 0;
}

// a-z and the seven code-page-437 small letters become capitals; every
// other byte stays. Stops with 7 when the text space is used up.
Text UpperCase(Site site, const Text& text);

// Builds one new text at the free end of the text space. Only one builder
// may be open at a time; Finish closes it. Append stops the run with 15 when
// the text would pass kMaxText, and with 7 when the text space runs out.
class TextBuilder {
 public:
  explicit TextBuilder(Site site);
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  void Append(const Text& text);
  void AppendByte(unsigned char byte);
  unsigned len() const { return len_; }
  Text Finish();

 private:
  // Room for more bytes at the end: where they go, counted in len().
  char* Make(unsigned more);

  Site site_;
  char* start_;
  unsigned room_;  // the text space left, up to kMaxText
  unsigned len_;
};

// The free end of the text space and in *room its size, up to kMaxText,
// lent as scratch until the next text is built there. Never fails.
char* SpareTextSpace(unsigned* room);

// Puts the free end of the text space back to empty. For tests only: a run
// never gives text space back.
void ResetTextSpace();

#endif  // TALMO_TEXT_TEXT_H
