// memory.cc - the memory moves, search and compare that g++ and the core
// call in TALMO.EXE's freestanding build, which has no C library; TALMO.COM
// has its own, in 8086 code (dos/runtime.asm). Built with
// -fno-tree-loop-distribute-patterns, so that these loops never become
// calls to themselves.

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

void* memchr(const void* s, int byte, Size n) {
  const unsigned char* p = static_cast<const unsigned char*>(s);
  for (; n; --n, ++p) {
    if (*p == static_cast<unsigned char>(byte)) {
      return const_cast<unsigned char*>(p);
    }
  }
  return nullptr;
}

int memcmp(const void* a, const void* b, Size n) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (; n; --n, ++x, ++y) {
    if (*x != *y) return *x - *y;
  }
  return 0;
}

}  // extern "C"
