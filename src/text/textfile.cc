// textfile.cc - the text-file channels over the platform's file services.
#include "text/textfile.h"

#include "platform/ascii.h"
#include "platform/platform.h"
#include "text/console.h"

namespace {

constexpr unsigned kMaxName = 255;  // the longest name the platforms take
constexpr unsigned kPieceSize = 128;  // one platform read per piece

enum class Kind { kDisk, kCharDevice, kNull, kScreen, kCons, kPrinter };

struct TextFile {
  TextFile* next;
  bool in_use;
  int channel;
  Direction direction;
  Kind kind;
  platform::Handle handle;
  unsigned long start;  // file offset of buffer[0]
  unsigned index;       // next byte to deliver
  unsigned fill;        // valid bytes in buffer
  char* buffer;         // own, or a read-back's in the free text space
  unsigned piece;       // bytes one read asks for: the buffer's size
  char own[kPieceSize];
};

// TALMO keeps one channel open at a time; the pool has room to spare.
constexpr int kRecords = 4;
TextFile g_records[kRecords];
TextFile* g_open = nullptr;  // most recently opened first

// stop.h's kErrorOfDosCode by position, for a lookup that costs one index:
// the error number of every code up to the last one it lists.
constexpr unsigned kPairs = sizeof kErrorOfDosCode / sizeof kErrorOfDosCode[0];
constexpr int kCodes = kErrorOfDosCode[kPairs - 1].code + 1;
// Hardware failures c = 0 to 12 read as the codes kWriteProtected + c.
constexpr int kHardwareCodes =
    platform::kGeneralFailure - platform::kWriteProtected + 1;

// Whether kErrorOfDosCode lists each code once, in order, with error
// numbers that fit the byte that holds them.
constexpr bool PairsFit() {
  for (unsigned i = 1; i < kPairs; ++i) {
    if (kErrorOfDosCode[i].code <= kErrorOfDosCode[i - 1].code) return false;
  }
  for (const CodeError& pair : kErrorOfDosCode) {
    if (pair.error > 255) return false;
  }
  return true;
}
static_assert(PairsFit(), "kErrorOfDosCode: each code once, in order");

struct ErrorTable {
  unsigned char of[kCodes];
};

constexpr ErrorTable ByCode() {
  ErrorTable table{};
  for (unsigned char& error : table.of) error = kErrAccess;
  for (const CodeError& pair : kErrorOfDosCode) {
    table.of[pair.code] = static_cast<unsigned char>(pair.error);
  }
  return table;
}
constexpr ErrorTable kErrorOfCode = ByCode();

int ErrorOf(platform::Status status) {
  if (status >= platform::kHardwareFailure) {
    int c = (status - platform::kHardwareFailure) & 15;
    return c >= kHardwareCodes
               ? int{kErrInternal}
               : kErrorOfCode.of[platform::kWriteProtected + c];
  }
  return status < kCodes ? kErrorOfCode.of[status] : int{kErrAccess};
}

void Check(platform::Status status, Site site) {
  if (status != platform::kDone) RunTimeStop(ErrorOf(status), site);
}

TextFile* Find(int channel) {
  for (TextFile* f = g_open; f != nullptr; f = f->next) {
    if (f->channel == channel) return f;
  }
  return nullptr;
}

void Unlink(TextFile* file) {
  for (TextFile** link = &g_open; *link != nullptr; link = &(*link)->next) {
    if (*link == file) {
      *link = file->next;
      break;
    }
  }
  file->in_use = false;
}

// Unlinks a record that failed to open, and stops.
[[noreturn]] void FailOpen(TextFile* file, int error, Site site) {
  Unlink(file);
  RunTimeStop(error, site);
}

void CheckOpen(TextFile* file, platform::Status status, Site site) {
  if (status == platform::kDone) return;
  platform::Close(file->handle);
  FailOpen(file, ErrorOf(status), site);
}

struct Device {
  const char* name;  // five bytes
  Kind kind;         // kind when writing is accepted
  int on_write;      // 0 when accepted, else the error number
  int on_read;
};

const Device kDevices[] = {
    {"NULL:", Kind::kNull, 0, kErrWrongMode},
    {"SCRN:", Kind::kScreen, 0, kErrWrongMode},
    {"CONS:", Kind::kCons, 0, kErrWrongMode},
    {"KYBD:", Kind::kNull, kErrWrongMode, kErrWrongMode},
    {"LPT1:", Kind::kPrinter, 0, kErrWrongMode},
    {"LPT2:", Kind::kPrinter, 0, kErrWrongMode},
    {"LPT3:", Kind::kPrinter, 0, kErrWrongMode},
    {"COM1:", Kind::kNull, kErrNoSuchDevice, kErrNoSuchDevice},
    {"COM2:", Kind::kNull, kErrNoSuchDevice, kErrNoSuchDevice},
    {"COM3:", Kind::kNull, kErrNoSuchDevice, kErrNoSuchDevice},
    {"COM4:", Kind::kNull, kErrNoSuchDevice, kErrNoSuchDevice},
};

// The reserved device that the first five bytes of name spell, letters in
// any case, or nullptr. Each reserved name is four letters and a colon: a
// name without the colon is none, with no look at the table.
const Device* FindDevice(const Text& name) {
  if (name.len < 5 || name.bytes[4] != ':') return nullptr;
  char prefix[4];
  for (unsigned i = 0; i < 4; ++i) prefix[i] = ascii::Upper(name.bytes[i]);
  for (const Device& d : kDevices) {
    if (Equal(Text{prefix, 4}, Text{d.name, 4})) return &d;
  }
  return nullptr;
}

void OpenPlatformFile(Site site, TextFile* f, const Text& name) {
  bool write = f->direction == Direction::kWrite;
  platform::Status status = platform::Open(
      name.bytes, name.len,
      write ? platform::Access::kWrite : platform::Access::kRead, &f->handle);
  if (write && status == platform::kFileNotFound) {
    status = platform::Create(name.bytes, name.len, &f->handle);
  }
  if (status != platform::kDone) FailOpen(f, ErrorOf(status), site);

  // Each step on the new handle is taken when the one before it is done.
  bool device = false;
  status = platform::IsCharDevice(f->handle, &device);
  if (status == platform::kDone) {
    f->kind = device ? Kind::kCharDevice : Kind::kDisk;
    status = platform::Seek(f->handle, 0);
  }
  if (status == platform::kDone) {
    if (write) {
      status = platform::Truncate(f->handle);
    } else if (device) {
      status = platform::SetRawInput(f->handle);
    } else {
      status = platform::Read(f->handle, f->buffer, f->piece, &f->fill);
    }
  }
  CheckOpen(f, status, site);
}

// Refills the used-up buffer of f, open for reading, from the file.
[[gnu::noinline]] void Refill(Site site, TextFile* f) {
  f->start += f->index;
  f->index = 0;
  f->fill = 0;
  if (f->kind == Kind::kDisk) {
    Check(platform::Seek(f->handle, f->start), site);
    Check(platform::Read(f->handle, f->buffer, f->piece, &f->fill), site);
  } else {
    Check(platform::Read(f->handle, f->buffer, 1, &f->fill), site);
  }
}

// The next byte of a channel open for reading, not yet taken; -1 at the
// end of the input. A used-up buffer is refilled from the file first, in a
// call of its own: a byte that the buffer holds costs no more than a look.
int Peek(Site site, TextFile* f) {
  if (f->index == f->fill) {
    Refill(site, f);
    if (f->fill == 0) return -1;
  }
  return static_cast<unsigned char>(f->buffer[f->index]);
}

// The error number of a write that failed with status, or was short.
int WriteError(platform::Status status, bool disk) {
  if (status != platform::kDone) return ErrorOf(status);
  return disk ? kErrDiskFull : kErrDeviceIo;
}

// Stops the run with error after a write of f that cannot be whole; a disk
// file is emptied first, as far as the platform lets.
[[noreturn]] void FailWrite(Site site, TextFile* f, int error) {
  if (f->kind == Kind::kDisk &&
      platform::Seek(f->handle, 0) == platform::kDone) {
    platform::Truncate(f->handle);
  }
  RunTimeStop(error, site);
}

// A request from outside to end the run, met while the disk file f is open
// for writing, fails the write: the run stops with the request's status.
// Inline: asked before each line, it costs less than a call.
[[gnu::always_inline]] inline void CheckEndRequest(Site site, TextFile* f) {
  switch (platform::TakeEndRequest()) {
    case platform::EndRequest::kNone:
      return;
    case platform::EndRequest::kHangUp:
      FailWrite(site, f, kExitHangUp);
    case platform::EndRequest::kTerminate:
      FailWrite(site, f, kExitTerminated);
  }
}

// Hands the text to the platform: to standard output for the console, a
// byte a write, else to the file's handle in one write. Nothing for an
// empty text. Inline in WriteLines: a call of its own keeps four values
// across the platform's call, which TALMO.COM saves and restores on each
// write.
[[gnu::always_inline]] inline void Put(Site site, TextFile* f,
                                       const Text& text) {
  bool cons = f->kind == Kind::kCons;
  platform::Handle handle = cons ? platform::StandardOutput() : f->handle;
  unsigned step = cons ? 1 : text.len;
  for (unsigned at = 0; at < text.len; at += step) {
    unsigned put = 0;
    platform::Status status =
        platform::Write(handle, text.bytes + at, step, &put);
    if (status != platform::kDone || put != step) {
      FailWrite(site, f, WriteError(status, f->kind == Kind::kDisk));
    }
  }
}

// Ends a record's use of the platform; the record is gone afterwards.
platform::Status Release(TextFile* f) {
  Unlink(f);
  if (f->kind != Kind::kDisk && f->kind != Kind::kCharDevice) {
    return platform::kDone;
  }
  platform::Status status = platform::kDone;
  if (f->direction == Direction::kWrite) status = platform::Truncate(f->handle);
  platform::Status closed = platform::Close(f->handle);
  return status != platform::kDone ? status : closed;
}

const Text kLineEnd = Lit("\r\n");

// The bytes from from up to end, which lie in one buffer.
unsigned Span(const char* from, const char* end) {
  return static_cast<unsigned>(end - from);
}

// Whether the next left bytes of f, open for reading, are those at want;
// takes them when they are. Compares what the buffer holds in one block
// compare, a piece at a time: on DOS a byte at a time would cost the run
// more than its file calls.
bool Holds(Site site, TextFile* f, const char* want, unsigned left) {
  while (left != 0) {
    unsigned n = f->fill - f->index;
    if (n == 0) {
      if (Peek(site, f) < 0) return false;  // refills a used-up buffer
      n = f->fill - f->index;
    }
    if (n > left) n = left;
    if (__builtin_memcmp(f->buffer + f->index, want, n) != 0) return false;
    f->index += n;
    want += n;
    left -= n;
  }
  return true;
}

// Whether the disk file of f, open for reading, holds exactly the lines,
// each ended by CR LF. Reads only as far as the first difference. A line
// whose bytes and end the buffer holds, as it holds a whole launch batch
// read in one piece, is compared where it lies.
bool HoldsLines(Site site, TextFile* f, const Text* lines, unsigned count) {
  for (const Text* line = lines; line != lines + count; ++line) {
    unsigned len = line->len;
    const char* at = f->buffer + f->index;
    if (f->fill - f->index > len + 1) {  // a line is at most kMaxText
      if (__builtin_memcmp(at, line->bytes, len) != 0 || at[len] != '\r' ||
          at[len + 1] != '\n') {
        return false;
      }
      f->index += len + 2;
    } else if (!Holds(site, f, line->bytes, len) ||
               !Holds(site, f, kLineEnd.bytes, kLineEnd.len)) {
      return false;
    }
  }
  return Peek(site, f) < 0;
}

// Empties the file name after a failed write, as far as the platform lets:
// the failure is what the run reports.
void Empty(const Text& name) {
  platform::Handle handle;
  if (platform::Open(name.bytes, name.len, platform::Access::kWrite,
                     &handle) != platform::kDone) {
    return;
  }
  platform::Truncate(handle);
  platform::Close(handle);
}

// The checks of an open that come before the platform's: a name that
// the platforms take, on a channel not open yet.
void CheckOpenRequest(Site site, int channel, const Text& name) {
  if (name.len == 0 || __builtin_memchr(name.bytes, '*', name.len) ||
      __builtin_memchr(name.bytes, '?', name.len)) {
    RunTimeStop(kErrBadFileName, site);
  }
  if (Find(channel) != nullptr) RunTimeStop(kErrAlreadyOpen, site);
}

// A free record for channel, linked in; its reads ask for a piece of
// kPieceSize bytes at a time, into its own buffer.
TextFile* NewRecord(Site site, int channel, Direction direction) {
  TextFile* f = nullptr;
  for (TextFile& r : g_records) {
    if (!r.in_use) {
      f = &r;
      break;
    }
  }
  if (f == nullptr) RunTimeStop(kErrOutOfMemory, site);
  // Field by field: the buffer's bytes are read into before they are used.
  f->next = g_open;
  f->in_use = true;
  f->channel = channel;
  f->direction = direction;
  f->kind = Kind::kDisk;
  f->handle = -1;
  f->start = 0;
  f->index = 0;
  f->fill = 0;
  f->buffer = f->own;
  f->piece = kPieceSize;
  g_open = f;
  return f;
}

}  // namespace

void OpenTextFile(Site site, int channel, const Text& name,
                  Direction direction) {
  CheckOpenRequest(site, channel, name);
  TextFile* f = NewRecord(site, channel, direction);
  if (const Device* d = FindDevice(name)) {
    int error = direction == Direction::kWrite ? d->on_write : d->on_read;
    if (error != 0) FailOpen(f, error, site);
    f->kind = d->kind;
    return;
  }
  // A name longer than a platform takes is refused whole: cut short, it
  // would name another file, perhaps in another folder. A device ignores
  // what follows its colon, so only a name that reaches the platform counts.
  if (name.len > kMaxName) FailOpen(f, kErrBadFileName, site);
  OpenPlatformFile(site, f, name);
}

Text ReadLine(Site site, int channel) {
  TextFile* f = Find(channel);
  if (f == nullptr) RunTimeStop(kErrNotOpen, site);
  if (f->direction != Direction::kRead) RunTimeStop(kErrWrongMode, site);
  TextBuilder line(site);
  for (;;) {
    int c = Peek(site, f);
    if (c < 0 || c == 0x1A) {
      if (line.len() == 0) RunTimeStop(kErrPastEnd, site);
      break;
    }
    if (c == '\r') {
      ++f->index;
      if (Peek(site, f) == '\n') ++f->index;
      break;
    }
    // The buffer's bytes up to the next CR or 0x1A, taken in one piece and
    // found by two block searches: the CR, then a 0x1A before it.
    const char* from = f->buffer + f->index;
    const char* end = f->buffer + f->fill;
    if (const void* cr = __builtin_memchr(from + 1, '\r', Span(from + 1, end))) {
      end = static_cast<const char*>(cr);
    }
    if (const void* eof = __builtin_memchr(from + 1, 0x1A, Span(from + 1, end))) {
      end = static_cast<const char*>(eof);
    }
    line.Append(Text{from, Span(from, end)});
    f->index += Span(from, end);
  }
  return line.Finish();
}

void WriteLines(const Site* sites, int channel, const Text* lines,
                unsigned count) {
  TextFile* f = Find(channel);
  if (f == nullptr) RunTimeStop(kErrNotOpen, sites[0]);
  if (f->direction != Direction::kWrite) RunTimeStop(kErrWrongMode, sites[0]);
  for (unsigned i = 0; i < count; ++i) {
    Site site = sites[i];
    Text text = lines[i];  // a copy, not read again after each platform call
    switch (f->kind) {
      case Kind::kNull:
        break;
      case Kind::kScreen:
        ConsoleText(lines[i]);
        ConsoleNewLine();
        break;
      case Kind::kPrinter:
        RunTimeStop(kErrNoSuchDevice, site);
      case Kind::kDisk:
        CheckEndRequest(site, f);
        [[fallthrough]];
      case Kind::kCons:
      case Kind::kCharDevice:
        Put(site, f, text);
        Put(site, f, kLineEnd);
        break;
    }
  }
}

void WriteLine(Site site, int channel, const Text& text) {
  WriteLines(&site, channel, &text, 1);
}

void WriteStandardOutput(Site site, const Text& text) {
  platform::Handle out = platform::StandardOutput();
  unsigned put = 0;
  platform::Status status = platform::Write(out, text.bytes, text.len, &put);
  if (status == platform::kDone && put == text.len) return;
  bool device = true;
  platform::IsCharDevice(out, &device);
  RunTimeStop(WriteError(status, !device), site);
}

// The file is read back into the free text space, as much as one text
// holds at a time: a launch batch in one read. With less room than the
// record's own buffer, it is read into that.
void ReadBackTextFile(Site site, int channel, const Text& name,
                      const Text* lines, unsigned count) {
  if (!platform::WritesNeedReadBack() || FindDevice(name) != nullptr) return;
  // The name and the channel passed the checks of the open that wrote it.
  TextFile* f = NewRecord(site, channel, Direction::kRead);
  unsigned room;
  char* spare = SpareTextSpace(&room);
  if (room > kPieceSize) {
    f->buffer = spare;
    f->piece = room;
  }
  OpenPlatformFile(site, f, name);
  bool same = f->kind != Kind::kDisk || HoldsLines(site, f, lines, count);
  Check(Release(f), site);
  if (same) return;
  Empty(name);
  RunTimeStop(kErrDiskFull, site);
}

void CloseTextFile(Site site, int channel) {
  TextFile* f = Find(channel);
  if (f == nullptr) return;
  if (f->kind == Kind::kDisk && f->direction == Direction::kWrite) {
    CheckEndRequest(site, f);
  }
  Check(Release(f), site);
}

void CloseAllTextFiles() {
  while (g_open != nullptr) {
    if (Release(g_open) != platform::kDone) return;
  }
}
