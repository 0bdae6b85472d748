// dos.h - the machine-level pieces of the DOS layer: DOS and BIOS calls,
// far memory and I/O ports. Shared by the layer and by the small test
// programs built with the same toolchain. Everything here is 16-bit real
// mode: our code, data and stack share one segment (a .COM program).
#ifndef TALMO_PLATFORM_DOS_DOS_H
#define TALMO_PLATFORM_DOS_DOS_H

// The program segment prefix, at offset 0 of our segment (see com.ld):
// the command tail's length is at 80h, its bytes from 81h, ended by CR.
extern "C" unsigned char com_psp[];

namespace dos {

// Registers in and out of an int 21h call; only the low 16 bits are used.
struct Regs {
  unsigned ax, bx, cx, dx;
};

// Runs int 21h with DS = ES = our segment and DS:DX pointing at what dx
// holds. Returns true when DOS reports a failure (carry set). Only the low
// halves of the registers are DOS's: drivers below it may leave anything in
// the top halves, so they are cleared, and the other registers are given up.
inline bool Int21(Regs* r) {
  bool failed;
  asm volatile("int $0x21"
               : "=@ccc"(failed), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx),
                 "+d"(r->dx)
               :
               : "esi", "edi", "memory");
  r->ax &= 0xffff;
  r->dx &= 0xffff;
  return failed;
}

// Runs BIOS video service ax (int 10h) with bx and dx and returns dx. Some
// video BIOSes change registers they do not return, BP among them.
inline unsigned Int10(unsigned ax, unsigned bx, unsigned dx) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax), "+b"(bx), "+d"(dx)
               :
               : "ecx", "esi", "edi", "memory", "cc");
  return dx & 0xffff;
}

// Reads a byte or a 16-bit word at seg:off outside our segment.
inline unsigned char PeekByte(unsigned seg, unsigned off) {
  unsigned char v;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(v)
               : "r"(seg), "r"(off)
               : "memory");
  return v;
}

inline unsigned PeekWord(unsigned seg, unsigned off) {
  unsigned short v;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(v)
               : "r"(seg), "r"(off)
               : "memory");
  return v;
}

// Writes a 16-bit word at seg:off outside our segment.
inline void PokeWord(unsigned seg, unsigned off, unsigned v) {
  asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%2)"
               :
               : "r"(seg), "r"(v), "r"(off)
               : "memory");
}

inline unsigned char InPort(unsigned port) {
  unsigned char v;
  asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

inline void OutPort(unsigned port, unsigned char v) {
  asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port));
}

// The BIOS data area, where the BIOS keeps the screen mode, size and page
// and the count of system-clock ticks since midnight.
constexpr unsigned kBiosData = 0x40;
constexpr unsigned kBiosMode = 0x49;        // byte: video mode
constexpr unsigned kBiosColumns = 0x4a;     // word: text columns
constexpr unsigned kBiosPageStart = 0x4e;   // word: offset of active page
constexpr unsigned kBiosPage = 0x62;        // byte: active page
constexpr unsigned kBiosTicks = 0x6c;       // dword: ticks since midnight
constexpr unsigned kBiosLastRow = 0x84;     // byte: rows - 1, 0 if unknown

// The text screen's segment: B000h in the monochrome mode 7, else B800h.
inline unsigned VideoSegment() {
  return PeekByte(kBiosData, kBiosMode) == 7 ? 0xb000 : 0xb800;
}

// The cursor of the active page, rows and columns from 0.
inline void BiosCursor(int* row, int* col) {
  unsigned dx = Int10(0x0300, PeekByte(kBiosData, kBiosPage) << 8, 0);
  *row = static_cast<int>(dx >> 8);
  *col = static_cast<int>(dx & 0xff);
}

// The interrupt vector n (int 21h, 35h), as offset and segment. DOS hands
// the segment back in ES, which the compiled code takes to be ours.
inline void GetVector(unsigned n, unsigned* offset, unsigned* segment) {
  unsigned short seg;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
               : "=b"(*offset), "=r"(seg)
               : "a"(0x3500 | n)
               : "memory");
  *segment = seg;
}

// Points vector n at a handler in our segment (int 21h, 25h).
inline void SetVector(unsigned n, void (*handler)()) {
  asm volatile("int $0x21"
               :
               : "a"(0x2500 | n), "d"(reinterpret_cast<unsigned>(handler))
               : "memory");
}

// Ends the process with this status through int 21h, 4Ch.
[[noreturn]] inline void Terminate(int status) {
  asm volatile("int $0x21" : : "a"(0x4c00 | (status & 0xff)));
  __builtin_unreachable();
}

// Ends the process but keeps the first bytes of its segment, prefix
// included, resident (int 21h, 31h): for the test tools' handlers.
[[noreturn]] inline void StayResident(unsigned bytes) {
  asm volatile("int $0x21" : : "a"(0x3100), "d"((bytes + 15) / 16));
  __builtin_unreachable();
}

}  // namespace dos

#endif  // TALMO_PLATFORM_DOS_DOS_H
