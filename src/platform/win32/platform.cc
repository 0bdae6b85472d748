// platform.cc - TALMO's platform layer for Windows, on kernel32 alone: the
// console as cells (standard error when there is no console), a timed wait
// for the beep, Ctrl+C and Ctrl+Break as the break key, the console's close,
// logoff and shutdown events as requests to end, and DOS names as Windows
// names in code page 437, whatever code page the machine uses.
#include <windows.h>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/win32/win32.h"

namespace {

// Names and the command tail are code page 437, as on DOS: never the OEM or
// ANSI page of the machine, which follows its language.
constexpr UINT kCodePage = 437;

volatile LONG g_break = 0;  // set on the handler's own thread

// Whether a disk file is open for writing; the request to end that came
// (a platform::EndRequest), and whether the core has taken it. The handler
// holds g_write_opens from the request on, so that no file is opened for
// writing after it.
volatile LONG g_writing = 0;
volatile LONG g_end = 0;
volatile LONG g_end_taken = 0;
CRITICAL_SECTION g_write_opens;
HANDLE g_written = INVALID_HANDLE_VALUE;

// Every text value of a run lives here, each at its longest.
char g_text_space[platform::kTextSpaceSize];

// The layer's clock: the performance counter since Start, at its rate.
LARGE_INTEGER g_clock_start, g_clock_rate;

// Ctrl+C and Ctrl+Break set the break flag. A close, logoff or shutdown
// waits while a disk file is open for writing, for the core to empty it and
// end the run (Windows gives a handler seconds, the run needs moments); at
// other times, or once the file is closed whole, Windows ends the process
// as it ends any program.
BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&g_break, 1);
    return TRUE;
  }
  platform::EndRequest request = event == CTRL_CLOSE_EVENT
                                     ? platform::EndRequest::kHangUp
                                     : platform::EndRequest::kTerminate;
  EnterCriticalSection(&g_write_opens);  // never left
  InterlockedExchange(&g_end, static_cast<LONG>(request));
  while (g_writing != 0 || g_end_taken != 0) Sleep(1);
  return FALSE;
}

HANDLE ToWindows(platform::Handle handle) {
  return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handle));
}

platform::Handle FromWindows(HANDLE handle) {
  return static_cast<platform::Handle>(reinterpret_cast<INT_PTR>(handle));
}

}  // namespace

namespace win32 {

void Start() {
  QueryPerformanceFrequency(&g_clock_rate);
  QueryPerformanceCounter(&g_clock_start);
  InitializeCriticalSection(&g_write_opens);
  SetConsoleCtrlHandler(OnControl, TRUE);
  // A drive with no disk in it fails the call: Windows asks nobody.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

}  // namespace win32

namespace platform {

// ---------------------------------------------------------------------------
// Outcomes

namespace {

// The one place where a GetLastError code becomes a DOS extended error
// code. The codes 1 to 88 are DOS's own and pass through.
Status FromLastError(DWORD code) {
  if (code <= 88) return static_cast<Status>(code);
  switch (code) {
    case ERROR_DISK_FULL: return kDiskFull;
    case ERROR_BROKEN_PIPE: case ERROR_NO_DATA: case ERROR_PIPE_NOT_CONNECTED:
      return kGeneralFailure;
    // A name Windows will not take is one DOS cannot find.
    case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: case ERROR_DIRECTORY:
      return kPathNotFound;
    default: return kNoCode;
  }
}

Status LastError() { return FromLastError(GetLastError()); }

}  // namespace

// ---------------------------------------------------------------------------
// Process

// The command line after the program's name, by the Windows rules: a quoted
// name runs to its closing quote, any other to the first space or tab.
// What follows is the tail as it stands, its leading separator included.
unsigned long CommandTail(char* buf, unsigned long cap) {
  const WCHAR* p = GetCommandLineW();
  if (*p == L'"') {
    do ++p; while (*p != 0 && *p != L'"');
    if (*p == L'"') ++p;
  } else {
    while (*p != 0 && *p != L' ' && *p != L'\t') ++p;
  }
  unsigned long len = 0;
  while (*p != 0) {
    constexpr int kPiece = 128;
    int n = 0;
    while (n < kPiece && p[n] != 0) ++n;
    if (n == kPiece && IS_HIGH_SURROGATE(p[n - 1])) --n;  // keep pairs whole
    char bytes[kPiece];
    // No best fit: a character that page 437 lacks becomes "?", which no
    // name takes, rather than a look-alike such as "\" for a full-width one.
    int got = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, p, n, bytes,
                                  kPiece, nullptr, nullptr);
    for (int i = 0; i < got; ++i, ++len) {
      if (len < cap) buf[len] = bytes[i];
    }
    p += n;
  }
  return len;
}

char* TextSpace(unsigned long* size) {
  *size = sizeof g_text_space;
  return g_text_space;
}

// "/?" as on DOS and "--help" as on POSIX, both of which Windows users
// type, and lines that end in CR LF.
Conventions UserConventions() { return {true, true, true}; }

// ---------------------------------------------------------------------------
// Console: the console's screen buffer, written as cells in its window, one
// row per call. Without a console (a service, a pipe), standard error takes
// the text in UTF-8 as on POSIX, as a log: the cursor is then on the last
// row and every line end, a scroll, is CR LF.

namespace {

constexpr int kMaxCols = 512;
constexpr WORD kAttribute = 7;

HANDLE g_screen = INVALID_HANDLE_VALUE;  // the console, when there is one
SMALL_RECT g_window;                     // its window in the buffer
int g_rows = 25, g_cols = 80;
CHAR_INFO g_cells[kMaxCols];             // the row being written
int g_cells_row = 0;                     // its screen row; 0 when none
int g_first = 0, g_last = 0;             // the columns held in it
// Where the core last put the cursor, on the console or standard error
// alike: the end of the run needs no console call to know the column.
int g_cursor_row = 1, g_cursor_col = 1;

char g_out[1024];  // UTF-8 for standard error
unsigned g_out_len = 0;

void FlushOut() {
  DWORD done = 0;
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // The console cannot fail a run: what it cannot take is dropped.
  if (g_out_len > 0) WriteFile(err, g_out, g_out_len, &done, nullptr);
  g_out_len = 0;
}

void Emit(const char* bytes) {
  for (; *bytes != '\0'; ++bytes) {
    if (g_out_len == sizeof g_out) FlushOut();
    g_out[g_out_len++] = *bytes;
  }
}

// The UTF-16 form of a byte's glyph, from the UTF-8 table shared with the
// POSIX layer; every glyph is one code unit.
WCHAR Glyph(unsigned char byte) {
  const unsigned char* s =
      reinterpret_cast<const unsigned char*>(cp437::kGlyph[byte]);
  unsigned code = s[0];
  if (code >= 0xe0) {
    code = (code & 0x0f) << 12 | (s[1] & 0x3fu) << 6 | (s[2] & 0x3fu);
  } else if (code >= 0xc0) {
    code = (code & 0x1f) << 6 | (s[1] & 0x3fu);
  }
  return static_cast<WCHAR>(code);
}

COORD At(int row, int col) {
  return COORD{static_cast<SHORT>(g_window.Left + col - 1),
               static_cast<SHORT>(g_window.Top + row - 1)};
}

// Writes the cells held for one row in one console call.
void FlushRow() {
  if (g_cells_row == 0) return;
  COORD from = At(g_cells_row, g_first), to = At(g_cells_row, g_last);
  SMALL_RECT region{from.X, from.Y, to.X, to.Y};
  WriteConsoleOutputW(g_screen, g_cells, COORD{kMaxCols, 1},
                      COORD{static_cast<SHORT>(g_first - 1), 0}, &region);
  g_cells_row = 0;
}

void Hold(int row, int col, WCHAR glyph) {
  if (row != g_cells_row || col != g_last + 1) FlushRow();
  if (g_cells_row == 0) {
    g_cells_row = row;
    g_first = col;
  }
  g_cells[col - 1].Char.UnicodeChar = glyph;
  g_cells[col - 1].Attributes = kAttribute;
  g_last = col;
}

int Clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

}  // namespace

void ConsoleOpen(Screen* screen) {
  HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (h != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(h, &info)) {
    g_screen = h;
    g_window = info.srWindow;
    g_rows = g_window.Bottom - g_window.Top + 1;
    g_cols = Clamp(g_window.Right - g_window.Left + 1, 1, kMaxCols);
    COORD at = info.dwCursorPosition;
    g_cursor_row = Clamp(at.Y - g_window.Top + 1, 1, g_rows);
    g_cursor_col = Clamp(at.X - g_window.Left + 1, 1, g_cols);
  } else {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    g_cursor_row = g_rows;
  }
  *screen = Screen{g_rows, g_cols, g_cursor_row, g_cursor_col,
                   g_screen == INVALID_HANDLE_VALUE};
}

void ConsolePut(int row, int col, unsigned char byte) {
  if (g_screen == INVALID_HANDLE_VALUE) {
    Emit(cp437::kGlyph[byte]);
  } else {
    Hold(row, col, Glyph(byte));
  }
}

// Rows 2 to N move to row 1 (a destination above the buffer would fail),
// then the last row is blanked.
void ConsoleScroll() {
  if (g_screen == INVALID_HANDLE_VALUE) {
    Emit("\r\n");
    return;
  }
  FlushRow();
  if (g_rows > 1) {
    SMALL_RECT moved = g_window;
    moved.Top = static_cast<SHORT>(moved.Top + 1);
    CHAR_INFO fill;
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = kAttribute;
    ScrollConsoleScreenBufferW(g_screen, &moved, &g_window,
                               At(1, 1), &fill);
  }
  for (int col = 1; col <= g_cols; ++col) Hold(g_rows, col, L' ');
  FlushRow();
}

void ConsoleSetCursor(int row, int col) {
  g_cursor_row = row;
  g_cursor_col = col;
  if (g_screen == INVALID_HANDLE_VALUE) {
    FlushOut();
    return;
  }
  FlushRow();
  SetConsoleCursorPosition(g_screen, At(row, col));
}

void DiscardTypeAhead() {
  HANDLE keys = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (keys == INVALID_HANDLE_VALUE) return;
  FlushConsoleInputBuffer(keys);
  CloseHandle(keys);
}

// ---------------------------------------------------------------------------
// Sound and break. Beep gives the tone (Windows plays it to its end before
// it returns; wine returns at once and plays nothing); the wait follows the
// ticks of an 18.2 Hz clock laid over the layer's own clock.

namespace {

// Counts of the performance counter since Start.
unsigned long long Counts() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<unsigned long long>(now.QuadPart - g_clock_start.QuadPart);
}

unsigned long long Rate() {
  return static_cast<unsigned long long>(g_clock_rate.QuadPart);
}

// Where tick n starts; one tick is 65,536 / 1,193,182 s.
unsigned long long TickStart(unsigned long long n) {
  return n * Rate() * 65536 / 1193182;
}

void SleepUntil(unsigned long long when) {
  for (unsigned long long now = Counts(); now < when; now = Counts()) {
    Sleep(static_cast<DWORD>((when - now) * 1000 / Rate() + 1));
  }
}

}  // namespace

void Beep() {
  unsigned long long first_tick =
      TickStart(Counts() * 1193182 / (Rate() * 65536) + 1);
  SleepUntil(first_tick);
  ::Beep(800, 247);  // 4.5 ticks
  SleepUntil(first_tick + TickStart(8));
}

void SoundIdle() {}  // the tone has ended before Beep returns

bool TakeBreak() { return InterlockedExchange(&g_break, 0) != 0; }

EndRequest TakeEndRequest() {
  LONG request = InterlockedExchange(&g_end, 0);
  if (request != 0) InterlockedExchange(&g_end_taken, 1);
  return static_cast<EndRequest>(request);
}

// ---------------------------------------------------------------------------
// Files. A DOS name becomes a Windows name through code page 437; Windows
// itself matches names without regard to case.

namespace {

constexpr int kMaxName = 300;

// The Windows form of a DOS name, into wide; kDone, or the failure it
// names. A drive letter must name a drive that exists: Windows would report
// a missing one as a file or path not found.
Status ToWide(const char* name, unsigned len,
              WCHAR (&wide)[kMaxName]) {
  if (len >= 2 && name[1] == ':' && ascii::IsLetter(name[0]) &&
      ((GetLogicalDrives() >> (ascii::Upper(name[0]) - 'A')) & 1) == 0) {
    return kInvalidDrive;
  }
  for (unsigned i = 0; i < len; ++i) {
    if (name[i] == '\0') return kPathNotFound;
  }
  int n = MultiByteToWideChar(kCodePage, 0, name, static_cast<int>(len), wide,
                              kMaxName - 1);
  if (n <= 0) return LastError();
  wide[n] = 0;
  return kDone;
}

// Upper-cases a-z in the last part of a name, as DOS names a new file.
void UpperCaseLastPart(WCHAR* name) {
  WCHAR* last = name;
  for (WCHAR* c = name; *c != 0; ++c) {
    if (*c == L'\\' || *c == L'/' || *c == L':') last = c + 1;
  }
  for (; *last != 0; ++last) *last = ascii::Upper(*last);
}

// Opens name for reading, sharing with everyone.
Status OpenForReading(const WCHAR* name, Handle* handle) {
  HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  *handle = FromWindows(h);
  return kDone;
}

// Opens or creates name for writing, with the given disposition, shared
// with readers only: another writer's open fails with a sharing violation,
// and so does this one while another writer has the file open. Windows lets
// root under wine write a read-only file, so the attribute is checked here
// before any write.
Status OpenForWriting(const WCHAR* name, DWORD disposition, Handle* handle) {
  DWORD attributes = GetFileAttributesW(name);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return kAccessDenied;
  }
  EnterCriticalSection(&g_write_opens);
  HANDLE h = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  Status status = h == INVALID_HANDLE_VALUE ? LastError() : kDone;
  if (status == kDone && GetFileType(h) == FILE_TYPE_DISK) {
    g_written = h;
    InterlockedExchange(&g_writing, 1);
  }
  LeaveCriticalSection(&g_write_opens);
  if (status == kDone) *handle = FromWindows(h);
  return status;
}

bool IsDisk(Handle handle) {
  return GetFileType(ToWindows(handle)) == FILE_TYPE_DISK;
}

}  // namespace

Status Open(const char* name, unsigned len, Access access, Handle* handle) {
  WCHAR wide[kMaxName];
  Status status = ToWide(name, len, wide);
  if (status != kDone) return status;
  return access == Access::kRead ? OpenForReading(wide, handle)
                                 : OpenForWriting(wide, OPEN_EXISTING, handle);
}

Status Create(const char* name, unsigned len, Handle* handle) {
  WCHAR wide[kMaxName];
  Status status = ToWide(name, len, wide);
  if (status != kDone) return status;
  UpperCaseLastPart(wide);
  status = OpenForWriting(wide, CREATE_NEW, handle);
  // Made meanwhile by someone else: it is the file to write.
  if (status == kFileExists) {
    status = OpenForWriting(wide, OPEN_EXISTING, handle);
  }
  return status;
}

// Consoles, devices (NUL, CON, AUX) and pipes are character devices.
Status IsCharDevice(Handle handle, bool* is_device) {
  DWORD type = GetFileType(ToWindows(handle));
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    return LastError();
  }
  *is_device = type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
  return kDone;
}

Status SetRawInput(Handle) { return kDone; }  // bytes pass untranslated

Status Seek(Handle handle, unsigned long offset) {
  if (!IsDisk(handle)) return kDone;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(ToWindows(handle), to, nullptr, FILE_BEGIN)
             ? kDone
             : LastError();
}

// A pipe whose writers are gone is at its end.
Status Read(Handle handle, char* buf, unsigned n, unsigned* got) {
  DWORD read = 0;
  if (!ReadFile(ToWindows(handle), buf, n, &read, nullptr)) {
    DWORD code = GetLastError();
    if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF) {
      return FromLastError(code);
    }
    read = 0;
  }
  *got = read;
  return kDone;
}

// A full disk is a short write.
Status Write(Handle handle, const char* buf, unsigned n, unsigned* put) {
  *put = 0;
  while (*put < n) {
    DWORD wrote = 0;
    if (!WriteFile(ToWindows(handle), buf + *put, n - *put, &wrote, nullptr)) {
      Status status = LastError();
      if (status == kDiskFull) break;
      return status;
    }
    if (wrote == 0) break;
    *put += wrote;
  }
  return kDone;
}

// SetEndOfFile fails on a full disk even where the size would not change,
// so it is called only where the end moves.
Status Truncate(Handle handle) {
  if (!IsDisk(handle)) return kDone;
  HANDLE h = ToWindows(handle);
  LARGE_INTEGER size, here, zero;
  zero.QuadPart = 0;
  if (!GetFileSizeEx(h, &size) ||
      !SetFilePointerEx(h, zero, &here, FILE_CURRENT)) {
    return LastError();
  }
  if (size.QuadPart == here.QuadPart) return kDone;
  return SetEndOfFile(h) ? kDone : LastError();
}

Status Close(Handle handle) {
  HANDLE h = ToWindows(handle);
  Status status = CloseHandle(h) ? kDone : LastError();
  if (h == g_written) {
    g_written = INVALID_HANDLE_VALUE;
    InterlockedExchange(&g_writing, 0);
  }
  return status;
}

// WriteFile reports a full disk itself, as ERROR_DISK_FULL.
bool WritesNeedReadBack() { return false; }

Handle StandardOutput() { return FromWindows(GetStdHandle(STD_OUTPUT_HANDLE)); }

// ---------------------------------------------------------------------------
// End of the run

void Exit(int status) {
  if (g_screen != INVALID_HANDLE_VALUE) {
    // A run that leaves the cursor inside a line (a stop message) ends that
    // line, as a console program does, so the shell's next text starts on
    // a line of its own.
    if (g_cursor_col != 1) {
      int row = g_cursor_row;
      if (row == g_rows) {
        ConsoleScroll();
      } else {
        ++row;
      }
      ConsoleSetCursor(row, 1);
    }
    FlushRow();
  }
  FlushOut();
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
