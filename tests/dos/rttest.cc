// rttest.cc - RTTEST.COM, a test tool: runs the DOS runtime's 64-bit
// division and memory moves on the values of C:\RTIN.TXT and writes the
// results to C:\RTOUT.TXT, for the test to compare with its own.
// Input: pairs of 64-bit numbers (16 hex digits each, two a line).
// Output per pair, in hex: a/b and a%b unsigned, then signed; then "U" and
// "D" for the overlapping moves and "C" when global constructors ran.
#include "platform/dos/dos.h"

extern "C" void* memmove(void* dest, const void* src, __SIZE_TYPE__ n);
extern "C" int memcmp(const void* a, const void* b, __SIZE_TYPE__ n);

namespace {

char in[4096];
char out[8192];
unsigned out_len;

// Start-up runs the constructors of global objects before ComMain.
struct Constructed {
  Constructed() : ran(true) {}
  bool ran;
};
Constructed constructed;

unsigned long long Hex(const char* p) {
  unsigned long long v = 0;
  for (int i = 0; i < 16; ++i) {
    char c = p[i];
    v = v << 4 | static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return v;
}

void PutHex(unsigned long long v) {
  for (int shift = 60; shift >= 0; shift -= 4) {
    out[out_len++] = "0123456789abcdef"[(v >> shift) & 15];
  }
  out[out_len++] = ' ';
}

unsigned Call(unsigned ax, unsigned bx, unsigned cx, const void* dx) {
  dos::Regs r{ax, bx, cx, reinterpret_cast<unsigned>(dx)};
  if (dos::Int21(&r)) dos::Terminate(1);
  return r.ax;
}

}  // namespace

extern "C" [[noreturn]] void ComMain() {
  unsigned h = Call(0x3d00, 0, 0, "C:\\RTIN.TXT");
  unsigned len = Call(0x3f00, h, sizeof in, in);
  Call(0x3e00, h, 0, nullptr);
  // volatile: the compiler must not work the results out itself.
  for (unsigned i = 0; i + 33 <= len; i += 34) {
    volatile unsigned long long a = Hex(in + i), b = Hex(in + i + 17);
    PutHex(a / b);
    PutHex(a % b);
    volatile long long sa = static_cast<long long>(a);
    volatile long long sb = static_cast<long long>(b);
    PutHex(static_cast<unsigned long long>(sa / sb));
    PutHex(static_cast<unsigned long long>(sa % sb));
    out[out_len++] = '\r';
    out[out_len++] = '\n';
  }
  // Overlapping moves both ways, checked with memcmp.
  static char buf[] = "0123456789";
  memmove(buf + 2, buf, 6);
  bool up = memcmp(buf, "0101234589", 10) == 0;
  memmove(buf, buf + 2, 6);
  bool down = memcmp(buf, "0123454589", 10) == 0;
  out[out_len++] = up ? 'U' : 'u';
  out[out_len++] = down ? 'D' : 'd';
  out[out_len++] = constructed.ran ? 'C' : 'c';
  h = Call(0x3c00, 0, 0, "C:\\RTOUT.TXT");
  Call(0x4000, h, out_len, out);
  Call(0x3e00, h, 0, nullptr);
  dos::Terminate(0);
}
