// runtime.cc - the few library routines that g++ calls on its own in a
// freestanding 16-bit build: memory moves and 64-bit division. The
// compiler's own 32-bit support library cannot be used: it assumes
// protected mode and hangs in real mode.

using Size = __SIZE_TYPE__;

extern "C" {

void* memset(void* dest, int byte, Size n) {
  void* d = dest;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(byte) : "memory");
  return dest;
}

void* memcpy(void* dest, const void* src, Size n) {
  void* d = dest;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dest;
}

void* memmove(void* dest, const void* src, Size n) {
  unsigned char* d = static_cast<unsigned char*>(dest);
  const unsigned char* s = static_cast<const unsigned char*>(src);
  if (d <= s) return memcpy(dest, src, n);
  while (n--) d[n] = s[n];
  return dest;
}

int memcmp(const void* a, const void* b, Size n) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (; n; --n, ++x, ++y) {
    if (*x != *y) return *x - *y;
  }
  return 0;
}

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
