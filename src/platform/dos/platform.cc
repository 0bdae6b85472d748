// platform.cc - TALMO's platform functions on real-mode DOS: the layer's
// start, the command tail from the program segment prefix, the console in
// video memory, the PC speaker, the break flag and files through int 21h.
#include "platform/platform.h"

#include "platform/dos/dos.h"

namespace {

unsigned saved_break_offset, saved_break_segment;

}  // namespace

namespace dos {

void Start() {
  unsigned version = DosVersion();
  com_dos_major = static_cast<unsigned char>(version);
  // "Fail" came with DOS 3.1; before it, "ignore" and the call still fails.
  unsigned minor = version >> 8;
  if (com_dos_major < 3 || (com_dos_major == 3 && minor < 10)) {
    com_critical_answer = 0;
  }
  GetVector(0x1b, &saved_break_offset, &saved_break_segment);
  SetVector(0x1b, com_break_handler);
  SetVector(0x23, com_break_handler);
  SetVector(0x24, com_critical_handler);
}

}  // namespace dos

namespace platform {

// ---------------------------------------------------------------------------
// Process

// The tail ends at its CR or after the length DOS gives, at most 127.
unsigned long CommandTail(char* buf, unsigned long cap) {
  const unsigned char* tail = com_psp + 0x81;
  unsigned most = com_psp[0x80];
  if (most > 127) most = 127;
  unsigned len = 0;
  while (len < most && tail[len] != '\r') ++len;
  __builtin_memcpy(buf, tail, cap < len ? static_cast<unsigned>(cap) : len);
  return len;
}

char* TextSpace(unsigned long* size) {
  unsigned long start = reinterpret_cast<unsigned long>(com_bss_end);
  unsigned long stack = reinterpret_cast<unsigned long>(com_stack_size);
  *size = com_stack_top - stack - start;
  return com_bss_end;
}

// "/?", and lines that end in CR LF.
Conventions UserConventions() { return {false, true, true}; }

// ---------------------------------------------------------------------------
// Console: the cells of the active page in video memory, attribute 7;
// the cursor through the BIOS.

namespace {

struct Display {
  unsigned segment;  // video memory
  unsigned page;     // offset of the active page in it
  int rows;
  int cols;
};

Display display;

// In unsigned: the BIOS's own row and column counts may pass what a 16-bit
// int holds once multiplied, and offsets in a segment wrap at 64 KiB.
unsigned CellOffset(int row, int col) {
  unsigned cell = static_cast<unsigned>(row - 1) *
                      static_cast<unsigned>(display.cols) +
                  static_cast<unsigned>(col - 1);
  return display.page + cell * 2;
}

constexpr unsigned kBlank = 0x0720;  // a space in attribute 7

}  // namespace

void ConsoleOpen(Screen* screen) {
  display.segment = dos::VideoSegment();
  display.page = dos::PeekWord(dos::kBiosData, dos::kBiosPageStart);
  display.cols = static_cast<int>(
      dos::PeekWord(dos::kBiosData, dos::kBiosColumns));
  if (display.cols == 0) display.cols = 80;
  int last = dos::PeekByte(dos::kBiosData, dos::kBiosLastRow);
  display.rows = last == 0 ? 25 : last + 1;
  int row, col;
  dos::BiosCursor(&row, &col);
  *screen = Screen{display.rows, display.cols, row + 1, col + 1};
}

void ConsolePut(int row, int col, unsigned char byte) {
  dos::PokeWord(display.segment, CellOffset(row, col), 0x0700 | byte);
}

void ConsoleScroll() {
  unsigned last = CellOffset(display.rows, 1);
  for (unsigned off = display.page; off < last; off += 2) {
    dos::PokeWord(display.segment, off,
                  dos::PeekWord(display.segment,
                                off + static_cast<unsigned>(display.cols) * 2));
  }
  for (int col = 1; col <= display.cols; ++col) {
    dos::PokeWord(display.segment, CellOffset(display.rows, col), kBlank);
  }
}

void ConsoleSetCursor(int row, int col) {
  unsigned page = dos::PeekByte(dos::kBiosData, dos::kBiosPage);
  unsigned place = static_cast<unsigned>(row - 1) << 8 |
                   static_cast<unsigned>(col - 1);
  dos::Int10(0x0200, page << 8, place);
}

// Takes keys from the BIOS (int 16h) while one waits; both services hand
// the key back in AX.
void DiscardTypeAhead() {
  while (dos::KeyWaiting()) dos::ReadKey();
}

// ---------------------------------------------------------------------------
// Sound and break. PIT channel 2 drives the speaker; channel 0 is the
// system clock.

namespace {

constexpr unsigned kPitControl = 0x43;
constexpr unsigned kPitClock = 0x40;
constexpr unsigned kPitSpeaker = 0x42;
constexpr unsigned kSpeakerPort = 0x61;
constexpr unsigned kToneDivisor = 1492;  // 1,193,182 / 1,492 = about 800 Hz

unsigned LowTicks() { return dos::PeekWord(dos::kBiosData, dos::kBiosTicks); }

// Waits until the tick count has changed n times. Counting changes rather
// than comparing values keeps the wait true across the midnight wrap.
void WaitTicks(int n) {
  unsigned last = LowTicks();
  while (n > 0) {
    unsigned now = LowTicks();
    if (now != last) {
      last = now;
      --n;
    }
  }
}

// The system clock's counter (channel 0) as it stands now, from 1 to
// 65,536 (a count of 0 stands for 65,536).
unsigned long ClockCounter() {
  dos::OutPort(kPitControl, 0x00);  // latch channel 0
  unsigned low = dos::InPort(kPitClock);
  unsigned count = low | (static_cast<unsigned>(dos::InPort(kPitClock)) << 8);
  return count == 0 ? 0x10000UL : count;
}

// Waits half a tick after a tick: the BIOS runs the clock as a square wave,
// whose counter runs down twice per tick and reloads at the half. Should
// the next tick come first, the wait ends there.
void WaitHalfTick() {
  unsigned last = LowTicks();
  unsigned long before = ClockCounter();
  for (;;) {
    unsigned long count = ClockCounter();
    if (count > before || LowTicks() != last) return;
    before = count;
  }
}

void SpeakerOff() {
  dos::OutPort(kSpeakerPort, dos::InPort(kSpeakerPort) & 0xfc);
}

}  // namespace

void Beep() {
  WaitTicks(1);
  dos::OutPort(kPitControl, 0xb6);  // channel 2, both bytes, square wave
  dos::OutPort(kPitSpeaker, kToneDivisor & 0xff);
  dos::OutPort(kPitSpeaker, kToneDivisor >> 8);
  dos::OutPort(kSpeakerPort, dos::InPort(kSpeakerPort) | 3);
  WaitTicks(4);
  WaitHalfTick();
  SpeakerOff();
  WaitTicks(4);
}

// Beep plays its tone to the end before it returns, so nothing is left
// sounding here; the speaker is made silent all the same.
void SoundIdle() { SpeakerOff(); }

bool TakeBreak() { return dos::TakeBreak(); }

// Nothing on DOS asks a program to end.
EndRequest TakeEndRequest() { return EndRequest::kNone; }

// ---------------------------------------------------------------------------
// Files: Open to Close are files.asm's, in NASM, where each costs a small
// part of what the translated C++ did.

// DOSBox writes to a full host disk report every byte written.
bool WritesNeedReadBack() { return true; }

Handle StandardOutput() { return 1; }

// ---------------------------------------------------------------------------
// End of the run

// DOS restores int 23h and 24h from the program segment prefix at exit;
// int 1Bh belongs to the BIOS and is put back here.
void Exit(int status) {
  SoundIdle();
  dos::SetFarVector(0x1b, saved_break_offset, saved_break_segment);
  dos::Terminate(status);
}

}  // namespace platform
