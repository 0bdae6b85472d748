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
// Outcomes

namespace {

// A file service's outcome, as dos::FileCall gives it: the Status, and
// what DOS left in AX (in DX, from dos::DeviceWord).
Status StatusOf(unsigned long reply) {
  return static_cast<Status>(static_cast<unsigned>(reply));
}

unsigned ValueOf(unsigned long reply) {
  return static_cast<unsigned>(reply >> 16);
}

}  // namespace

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
// Files

namespace {

// What the layer knows of a handle, so that it asks DOS only what it does
// not know: whether the handle is a disk file, asked once; and for a disk
// file, where it stands, while that is below 64 KiB, and whether that is
// the file's end. A read from a disk file that gives less than it asked
// for has reached the end; nothing else in a run moves a file's end. A
// failed call forgets where the handle stands.
constexpr unsigned kDisk = 1;
constexpr unsigned kPlaced = 2;   // position is where it stands
constexpr unsigned kAtEnd = 4;    // it stands at the file's end

struct Known {
  unsigned flags;  // a word, which the position's alignment makes free
  unsigned position;
};

// DOS gives a process 20 handles; past them, the last entry keeps nothing.
constexpr unsigned kHandles = 20;
Known known[kHandles + 1];

[[gnu::noinline]] Known* KnownOf(Handle handle) {
  unsigned n = static_cast<unsigned>(handle);
  if (n < kHandles) return &known[n];
  known[kHandles].flags = 0;
  return &known[kHandles];
}

// Runs one file service on a handle, whose Known is k (see dos::FileCall);
// a failure forgets where it stands.
[[gnu::always_inline]] inline unsigned long HandleCall(
    unsigned ax, Handle handle, unsigned cx, unsigned dx, Known* k) {
  unsigned long reply =
      dos::FileCall(ax, static_cast<unsigned>(handle), cx, dx);
  if (StatusOf(reply) != kDone) k->flags &= kDisk;
  return reply;
}

constexpr unsigned kIsDevice = 0x80;   // device information: a device
constexpr unsigned kNotAtEnd = 0x40;   // for a device: input not at its end
constexpr unsigned kRawMode = 0x20;    // for a device: no translation

// The device information word of a handle (int 21h, 4400h), whose Known
// is k, asked of DOS.
[[gnu::noinline]] Status AskDeviceInfo(Handle handle, Known* k,
                                       unsigned* info) {
  unsigned long reply = dos::DeviceWord(static_cast<unsigned>(handle));
  Status status = StatusOf(reply);
  *info = ValueOf(reply);
  if (status == kDone && !(*info & kIsDevice)) k->flags |= kDisk;
  return status;
}

// The device information word of a handle, whose Known is k: a disk
// file's is asked once, and is then 0 here, with no frame of its own. A
// device's is asked each time: it tells the end of the device's input.
Status DeviceInfo(Handle handle, Known* k, unsigned* info) {
  if (!(k->flags & kDisk)) return AskDeviceInfo(handle, k, info);
  *info = 0;
  return kDone;
}

// Opens or creates (with no attribute) through service ax, the name made
// a DOS string with a-z upper-cased, as DOS itself names files. A name
// past the 255 bytes of the interface, which the core never passes, is
// refused as DOS refuses a path too long: cut, it would name another file.
// The new handle stands at 0.
Status OpenName(unsigned ax, const char* name, unsigned len, Handle* handle) {
  char path[256];
  if (len >= sizeof path) return kPathNotFound;
  dos::UpperName(path, name, len);
  unsigned long reply =
      dos::FileCall(ax, 0, 0, reinterpret_cast<unsigned>(path));
  Status status = StatusOf(reply);
  if (status != kDone) return status;
  *handle = static_cast<Handle>(ValueOf(reply));
  Known* k = KnownOf(*handle);
  k->flags = kPlaced;
  k->position = 0;
  return kDone;
}

}  // namespace

// From DOS 3 on a file is opened for writing in the deny-write sharing mode,
// which SHARE holds every other open for writing off with a sharing
// violation; DOS 2 has no sharing modes.
Status Open(const char* name, unsigned len, Access access, Handle* handle) {
  unsigned mode = access == Access::kRead ? 0x3d00
                  : com_dos_major < 3     ? 0x3d01
                                          : 0x3d21;
  return OpenName(mode, name, len, handle);
}

// Creating opens in the compatibility mode, which keeps no other run out:
// from DOS 3 on the new file is opened again as Open opens it.
Status Create(const char* name, unsigned len, Handle* handle) {
  Status status = OpenName(0x3c00, name, len, handle);
  if (status != kDone || com_dos_major < 3) return status;
  Close(*handle);
  return Open(name, len, Access::kWrite, handle);
}

Status IsCharDevice(Handle handle, bool* is_device) {
  unsigned info;
  Status status = DeviceInfo(handle, KnownOf(handle), &info);
  *is_device = (info & kIsDevice) != 0;
  return status;
}

Status SetRawInput(Handle handle) {
  unsigned info;
  Status status = DeviceInfo(handle, KnownOf(handle), &info);
  if (status != kDone) return status;
  return StatusOf(dos::FileCall(0x4401, static_cast<unsigned>(handle), 0,
                                (info & 0xff) | kRawMode));
}

// A disk file that stands at offset already is not moved again.
Status Seek(Handle handle, unsigned long offset) {
  Known* k = KnownOf(handle);
  unsigned info;
  Status status = DeviceInfo(handle, k, &info);
  if (status != kDone || (info & kIsDevice) ||
      ((k->flags & kPlaced) && k->position == offset)) {
    return status;
  }
  status = StatusOf(HandleCall(0x4200, handle,
                               static_cast<unsigned>(offset >> 16),
                               static_cast<unsigned>(offset & 0xffff), k));
  if (status == kDone) {
    k->flags = offset < 0x10000UL ? kDisk | kPlaced : kDisk;
    k->position = static_cast<unsigned>(offset);
  }
  return status;
}

// A device tells the end of its input through its device information; a
// disk file known to stand at its end gives nothing without asking.
Status Read(Handle handle, char* buf, unsigned n, unsigned* got) {
  *got = 0;
  Known* k = KnownOf(handle);
  unsigned info;
  Status status = DeviceInfo(handle, k, &info);
  if (status != kDone) return status;
  if ((info & kIsDevice) && !(info & kNotAtEnd)) return kDone;
  if (k->flags & kAtEnd) return kDone;
  unsigned long reply =
      HandleCall(0x3f00, handle, n, reinterpret_cast<unsigned>(buf), k);
  status = StatusOf(reply);
  if (status != kDone) return status;
  unsigned read = ValueOf(reply);
  *got = read;
  k->position += read;
  if (k->position < read) k->flags &= kDisk;
  if (read < n && (k->flags & kDisk)) k->flags |= kAtEnd;
  return kDone;
}

// A write forgets where the handle stands; written at the end, the file's
// end moves with it.
Status Write(Handle handle, const char* buf, unsigned n, unsigned* put) {
  Known* k = KnownOf(handle);
  k->flags &= kDisk | kAtEnd;
  unsigned long reply =
      HandleCall(0x4000, handle, n, reinterpret_cast<unsigned>(buf), k);
  Status status = StatusOf(reply);
  *put = status == kDone ? ValueOf(reply) : 0;
  return status;
}

// A disk file that stands at its end is already cut there.
Status Truncate(Handle handle) {
  Known* k = KnownOf(handle);
  unsigned info;
  Status status = DeviceInfo(handle, k, &info);
  if (status != kDone || (info & kIsDevice) || (k->flags & kAtEnd)) {
    return status;
  }
  status = StatusOf(HandleCall(0x4000, handle, 0, 0, k));
  if (status == kDone) k->flags |= kAtEnd;
  return status;
}

Status Close(Handle handle) {
  KnownOf(handle)->flags = 0;
  return StatusOf(dos::FileCall(0x3e00, static_cast<unsigned>(handle), 0, 0));
}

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
