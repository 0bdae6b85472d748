// dos.h - the machine-level pieces of the DOS layer: DOS and BIOS calls,
// far memory and I/O ports (the NASM routines of dos.asm), the state of the
// interrupt handlers and the layout of our segment (start.asm). Shared by
// the layer and by the small test programs built with the same toolchain.
// Everything here is 16-bit real mode: our code, data and stack share one
// segment (a .COM program).
#ifndef TALMO_PLATFORM_DOS_DOS_H
#define TALMO_PLATFORM_DOS_DOS_H

extern "C" {

// The program segment prefix, at offset 0 of our segment: the command
// tail's length is at 80h, its bytes from 81h, ended by CR.
extern unsigned char com_psp[];

// Set by the interrupt handlers of start.asm. A hardware failure is
// kHardwareFailure plus the low four bits of its code, 0 while none was met.
extern volatile unsigned char com_break_flag;
extern volatile unsigned short com_hard_failure;
// The answer the critical-error handler gives: 3 "fail", 0 "ignore".
extern unsigned char com_critical_answer;
// The major DOS version, which dos::Start sets: the file functions of
// files.asm read it.
extern unsigned char com_dos_major;
void com_break_handler();
void com_critical_handler();

// The layout of our segment: com_bss_end, after the last data, is the
// translator's; the stack size and its top are start.asm's. The text space
// lies between the end of .bss and the stack below the top that DOS gave us.
extern char com_bss_end[], com_stack_size[];
extern unsigned short com_stack_top;

}  // extern "C"

namespace dos {

// Registers in and out of an int 21h call.
struct Regs {
  unsigned ax, bx, cx, dx;
};

extern "C" {

// Runs int 21h with DS = ES = our segment and DS:DX pointing at what dx
// holds; r->ax and r->dx get what DOS leaves in AX and DX (r->bx and
// r->cx keep what they held). Returns true when DOS reports a failure
// (carry set).
bool Int21(Regs* r);

// Copies the len bytes of name to path with a-z upper-cased, and puts a 0
// after them: a DOS string, named as DOS itself names files.
void UpperName(char* path, const char* name, unsigned len);

// Runs BIOS video service ax (int 10h) with bx and dx and returns dx.
unsigned Int10(unsigned ax, unsigned bx, unsigned dx);

// Reads a byte or a 16-bit word at seg:off outside our segment.
unsigned char PeekByte(unsigned seg, unsigned off);
unsigned PeekWord(unsigned seg, unsigned off);

// Writes a 16-bit word at seg:off outside our segment.
void PokeWord(unsigned seg, unsigned off, unsigned v);

unsigned char InPort(unsigned port);
void OutPort(unsigned port, unsigned char v);

// The interrupt vector n (int 21h, 35h), as offset and segment.
void GetVector(unsigned n, unsigned* offset, unsigned* segment);

// Points vector n at a handler in our segment, or at offset:segment
// anywhere (int 21h, 25h).
void SetVector(unsigned n, void (*handler)());
void SetFarVector(unsigned n, unsigned offset, unsigned segment);

// Ends the process with this status through int 21h, 4Ch.
[[noreturn]] void Terminate(int status);

// Ends the process but keeps the first bytes of its segment, prefix
// included, resident (int 21h, 31h): for the test tools' handlers.
[[noreturn]] void StayResident(unsigned bytes);

// The DOS version (int 21h, 30h): the major number in the low byte, the
// minor in the high one.
unsigned DosVersion();

// Whether the BIOS holds a key typed ahead (int 16h, 01h), and taking one
// (int 16h, 00h).
bool KeyWaiting();
void ReadKey();

// Whether the break flag was set since the last call; clears it in the
// same instruction.
bool TakeBreak();

}  // extern "C"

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
  unsigned page = PeekByte(kBiosData, kBiosPage);
  unsigned dx = Int10(0x0300, page << 8, 0);
  *row = static_cast<int>(dx >> 8);
  *col = static_cast<int>(dx & 0xff);
}

// For the process entry (dos.asm's): reads the DOS version and installs
// the break and critical-error handlers, whose vectors platform::Exit puts
// back where DOS does not.
void Start();

}  // namespace dos

#endif  // TALMO_PLATFORM_DOS_DOS_H
