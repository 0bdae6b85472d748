// text.cc - text values, the text space and the text operations.
#include "text/text.h"

#include "platform/ascii.h"
#include "platform/platform.h"

namespace {

// The text space is handed out from the front; nothing is ever given back.
char* g_space = nullptr;
unsigned long g_size = 0;
char* g_free = nullptr;   // its free end
unsigned long g_left = 0;  // the bytes from there to its end

void OpenSpace() {
  if (g_space == nullptr) {
    g_space = platform::TextSpace(&g_size);
    g_free = g_space;
    g_left = g_size;
  }
}

// The room at the free end for one text: what is left, up to kMaxText. No
// text passes kMaxText, so room beyond it is never asked for, and the checks
// of each byte are made in unsigned, 16 bits on DOS.
unsigned TextRoom() {
  OpenSpace();
  return g_left < kMaxText ? static_cast<unsigned>(g_left) : kMaxText;
}

// Hands out the next n bytes of the free end.
void Take(unsigned long n) {
  g_free += n;
  g_left -= n;
}

}  // namespace

void ResetTextSpace() {
  OpenSpace();
  g_free = g_space;
  g_left = g_size;
}

char* SpareTextSpace(unsigned* room) {
  *room = TextRoom();
  return g_free;
}

Text CommandTail(Site site) {
  OpenSpace();
  char* start = g_free;
  unsigned long room = g_left;
  unsigned long len = platform::CommandTail(start, room);
  const char* const fetched = start + (len < room ? len : room);
  const char* first = start;  // after the leading spaces
  while (first != fetched && *first == ' ') ++first;
  unsigned long kept = len - static_cast<unsigned long>(first - start);
  if (kept > kMaxText) RunTimeStop(kErrTextTooLong, site);
  if (len > room) RunTimeStop(kErrOutOfMemory, site);
  Take(len);
  return Text{first, static_cast<unsigned>(kept)};
}

namespace {

unsigned char UpperByte(unsigned char c) {
  if (c < 0x80) return ascii::Upper(c);
  switch (c) {
    case 0x81: return 0x9A;  // u with diaeresis
    case 0x82: return 0x90;  // e with acute
    case 0x84: return 0x8E;  // a with diaeresis
    case 0x86: return 0x8F;  // a with ring
    case 0x87: return 0x80;  // c with cedilla
    case 0x94: return 0x99;  // o with diaeresis
    case 0xA4: return 0xA5;  // n with tilde
    default: return c;
  }
}

}  // namespace

Text UpperCase(Site site, const Text& text) {
  TextBuilder out(site);
  out.Append(text);
  Text upper = out.Finish();
  // Changed where the copy lies: the text space is ours to write.
  char* bytes = const_cast<char*>(upper.bytes);
  for (unsigned i = 0; i < upper.len; ++i) {
    bytes[i] = static_cast<char>(UpperByte(upper.at(i)));
  }
  return upper;
}

TextBuilder::TextBuilder(Site site)
    : site_(site), room_(TextRoom()), len_(0) {
  start_ = g_free;
}

char* TextBuilder::Make(unsigned more) {
  // room_ is at most kMaxText: a text too long finds no room either.
  if (more > room_ - len_) {
    RunTimeStop(more > kMaxText - len_ ? kErrTextTooLong : kErrOutOfMemory,
                site_);
  }
  char* at = start_ + len_;
  len_ += more;
  return at;
}

void TextBuilder::Append(const Text& text) {
  // In one block move: the free end that it fills holds no text.
  __builtin_memcpy(Make(text.len), text.bytes, text.len);
}

void TextBuilder::AppendByte(unsigned char byte) {
  *Make(1) = static_cast<char>(byte);
}

Text TextBuilder::Finish() {
  Take(len_);
  return Text{start_, len_};
}
