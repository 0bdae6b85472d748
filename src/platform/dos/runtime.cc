// runtime.cc - the 64-bit division that g++ calls on its own in a
// freestanding 16-bit build. The compiler's own 32-bit support library
// cannot be used: it assumes protected mode and hangs in real mode. The
// memory moves are shared with the Win32 build (platform/memory.cc).

extern "C" {

// Unsigned 64-bit division by shift and subtract; *rem gets the remainder.
// Division by zero gives all ones: no caller divides by zero.
static unsigned long long DivideUnsigned(unsigned long long num,
                                         unsigned long long den,
                                         unsigned long long* rem) {
  unsigned long long quot = 0, part = 0;
  if (den == 0) {
    *rem = num;
    return ~0ULL;
  }
  for (int bit = 63; bit >= 0; --bit) {
    part = (part << 1) | ((num >> bit) & 1);
    if (part >= den) {
      part -= den;
      quot |= 1ULL << bit;
    }
  }
  *rem = part;
  return quot;
}

unsigned long long __udivdi3(unsigned long long a, unsigned long long b) {
  unsigned long long r;
  return DivideUnsigned(a, b, &r);
}

unsigned long long __umoddi3(unsigned long long a, unsigned long long b) {
  unsigned long long r;
  DivideUnsigned(a, b, &r);
  return r;
}

static unsigned long long Magnitude(long long v) {
  return v < 0 ? 0 - static_cast<unsigned long long>(v)
               : static_cast<unsigned long long>(v);
}

long long __divdi3(long long a, long long b) {
  unsigned long long r;
  unsigned long long q = DivideUnsigned(Magnitude(a), Magnitude(b), &r);
  return static_cast<long long>((a < 0) != (b < 0) ? 0 - q : q);
}

long long __moddi3(long long a, long long b) {
  unsigned long long r;
  DivideUnsigned(Magnitude(a), Magnitude(b), &r);
  return static_cast<long long>(a < 0 ? 0 - r : r);
}

}  // extern "C"
