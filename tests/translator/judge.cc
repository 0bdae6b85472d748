// judge.cc - small functions whose code, as clang compiles it for the
// MSP430, must give the answers that C++ defines: on the model (see
// model_test.py) and, translated, on the 8086 (JUDGE0.COM). RunCases calls
// one function for each record of the area; judge.py writes the records
// and knows every answer.
extern "C" {
#define JUDGE __attribute__((noinline))
JUDGE long Add32(long a, long b) { return a + b; }
JUDGE unsigned long Sub32(unsigned long a, unsigned long b) { return a - b; }
JUDGE int Less32(long a, long b) { return a < b; }
JUDGE int Below32(unsigned long a, unsigned long b) { return a < b; }
JUDGE int LessEq16(int a, int b) { return a <= b; }
JUDGE int Above16(unsigned a, unsigned b) { return a > b; }
JUDGE unsigned long Shr32(unsigned long a) { return a >> 3; }
JUDGE long Sar32(long a) { return a >> 5; }
JUDGE unsigned long Shl32(unsigned long a) { return a << 2; }
JUDGE int Widen(signed char c) { return c; }
JUDGE unsigned Swap(unsigned a) { return (a << 8) | (a >> 8); }
JUDGE unsigned Mix(unsigned a, unsigned b) { return (a ^ b) & ~(a | 0x0f0f); }
JUDGE int IsNeg(long a) { return a < 0; }
JUDGE long long Add64(long long a, long long b) { return a + b; }
JUDGE int Less64(long long a, long long b) { return a < b; }
JUDGE int ByteLess(unsigned char a, unsigned char b) { return a < b; }
JUDGE int CharLess(signed char a, signed char b) { return a < b; }
JUDGE unsigned long Mul32(unsigned long a, unsigned long b) { return a * b; }
JUDGE unsigned long Div32(unsigned long a, unsigned long b) {
  return b ? a / b : 0;
}
JUDGE unsigned long long Mul64(unsigned long long a, unsigned long long b) {
  return a * b;
}
JUDGE int Upper(int c) {
  switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return c - 32;
    case '-': return 1;
    default: return c >= 'b' && c <= 'z' ? c - 32 : c;
  }
}

// The area of records: +0 the function's number, +2 a, +10 b (8 bytes
// each, low word first), +18 the result (8 bytes).
unsigned char tarea[8192];
extern const unsigned tsize = sizeof tarea;
unsigned tlength;
extern const char tin[] = "JUDGE0.IN";
extern const char tout[] = "JUDGE0.OUT";

struct Record {
  unsigned op;
  unsigned long long a, b, result;
};
static_assert(sizeof(Record) == 26, "the layout of judge.py");

// The result of the record's function, widened as the function's type
// widens to 64 bits. Each argument is cut to the function's own type.
JUDGE unsigned long long One(const Record* r) {
  using u64 = unsigned long long;
  using u32 = unsigned long;
  using s64 = long long;
  using s32 = long;
  const u64 a = r->a, b = r->b;
  const u32 a32 = static_cast<u32>(a), b32 = static_cast<u32>(b);
  const unsigned a16 = static_cast<unsigned>(a);
  const unsigned b16 = static_cast<unsigned>(b);
  const int i16 = static_cast<int>(a16), j16 = static_cast<int>(b16);
  const s32 i32 = static_cast<s32>(a32), j32 = static_cast<s32>(b32);
  const signed char a8 = static_cast<signed char>(a);
  const signed char b8 = static_cast<signed char>(b);
  const unsigned char c8 = static_cast<unsigned char>(a);
  const unsigned char d8 = static_cast<unsigned char>(b);
  switch (r->op) {
    case 1: return static_cast<u32>(Add32(i32, j32));
    case 2: return Sub32(a32, b32);
    case 3: return static_cast<unsigned>(Less32(i32, j32));
    case 4: return static_cast<unsigned>(Below32(a32, b32));
    case 5: return static_cast<unsigned>(LessEq16(i16, j16));
    case 6: return static_cast<unsigned>(Above16(a16, b16));
    case 7: return Shr32(a32);
    case 8: return static_cast<u32>(Sar32(i32));
    case 9: return Shl32(a32);
    case 10: return static_cast<unsigned>(Widen(a8));
    case 11: return Swap(a16);
    case 12: return Mix(a16, b16);
    case 13: return static_cast<unsigned>(IsNeg(i32));
    case 14: return static_cast<u64>(Add64(static_cast<s64>(a),
                                           static_cast<s64>(b)));
    case 15: return static_cast<unsigned>(Less64(static_cast<s64>(a),
                                                 static_cast<s64>(b)));
    case 16: return static_cast<unsigned>(ByteLess(c8, d8));
    case 17: return static_cast<unsigned>(CharLess(a8, b8));
    case 18: return Mul32(a32, b32);
    case 19: return Div32(a32, b32);
    case 20: return Mul64(a, b);
    case 21: return static_cast<unsigned>(Upper(i16));
    default: return 0xdeadull;
  }
}

void RunCases() {
  for (unsigned at = 0; at + 32 <= tlength; at += 32) {
    Record* r = reinterpret_cast<Record*>(tarea + at);
    r->result = One(r);
  }
}
}
