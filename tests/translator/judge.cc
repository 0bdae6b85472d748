// judge.cc - small functions whose MSP430 code, as clang compiles it, the
// model must run to the answers that C++ itself defines.
extern "C" {
long Add32(long a, long b) { return a + b; }
unsigned long Sub32(unsigned long a, unsigned long b) { return a - b; }
int Less32(long a, long b) { return a < b; }
int Below32(unsigned long a, unsigned long b) { return a < b; }
int LessEq16(int a, int b) { return a <= b; }
int Above16(unsigned a, unsigned b) { return a > b; }
unsigned long Shr32(unsigned long a) { return a >> 3; }
long Sar32(long a) { return a >> 5; }
unsigned long Shl32(unsigned long a) { return a << 2; }
int Widen(signed char c) { return c; }
unsigned Swap(unsigned a) { return (a << 8) | (a >> 8); }
unsigned Mix(unsigned a, unsigned b) { return (a ^ b) & ~(a | 0x0f0f); }
int IsNeg(long a) { return a < 0; }
long long Add64(long long a, long long b) { return a + b; }
int Less64(long long a, long long b) { return a < b; }
int ByteLess(unsigned char a, unsigned char b) { return a < b; }
int CharLess(signed char a, signed char b) { return a < b; }
}
