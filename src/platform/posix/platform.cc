// platform.cc - TALMO's platform layer for POSIX systems, as Linux has
// them: the terminal as the console, a timed wait for the beep, SIGINT as
// the break key, SIGHUP and SIGTERM as requests to end, and DOS file names
// over a file system that distinguishes case.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/posix/posix.h"

namespace {

int g_argc = 0;
char** g_argv = nullptr;
// The regular file open for writing, -1 for none, and the signal that asked
// to end the run while it was open, 0 for none.
volatile sig_atomic_t g_written = -1;
volatile sig_atomic_t g_end_signal = 0;

// Every text value of a run lives here, each at its longest. On x86-64 it
// goes in the large-data bss, which follows all other data: the program's
// small variables then share their pages instead of sitting on both sides
// of it, and a run faults in fewer pages. No other machine has that
// section: there a section of its name would hold the zeros in the file,
// so the text space is ordinary bss.
#if defined(__x86_64__)
__attribute__((section(".lbss")))
#endif
char g_text_space[platform::kTextSpaceSize];

// A standard handle that the caller closed is opened on /dev/null before
// the run uses one, so that no file TALMO opens can take its number:
// otherwise a console message meant for standard error, or a "CONS:" line
// meant for standard output, would land in the launch batch. A run that
// opens a file with all three open never asks: the system gives the lowest
// free number, so a file above them shows that they are open.
bool g_standard_open = false;

// Ends the process of signal_number, as if TALMO had no handler for it.
void DieOf(int signal_number) {
  signal(signal_number, SIG_DFL);
  raise(signal_number);  // in a handler, delivered as the handler returns
}

// SIGHUP and SIGTERM wait for the core while a file is open for writing,
// which it empties before the run ends; at other times they end it at once.
void OnEnd(int signal_number) {
  if (g_written < 0) {
    DieOf(signal_number);
  } else {
    g_end_signal = signal_number;
  }
}

// Opens each closed standard handle on /dev/null, the first time only. One
// poll asks after all three: a closed handle comes back as POLLNVAL.
void OpenStandard() {
  if (g_standard_open) return;
  g_standard_open = true;
  struct pollfd standard[3] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0},
                               {STDERR_FILENO, 0, 0}};
  bool polled = poll(standard, 3, 0) >= 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    bool closed = polled ? (standard[fd].revents & POLLNVAL) != 0
                         : fcntl(fd, F_GETFD) < 0;
    if (closed && open("/dev/null", O_RDWR) != fd) break;
  }
}

// fd, just opened, or -1 with errno. A file given the number of a closed
// standard handle moves above them, and the closed ones open on /dev/null.
int AboveStandard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
  int error = errno;
  close(fd);
  OpenStandard();
  errno = error;
  return moved;
}

// SIGHUP and SIGTERM are handled by OnEnd, installed by a call of Linux's
// own: the C library's sigaction costs one more, on the first handler a
// program installs (musl's unblocks the signals its threads use). The
// action is the kernel's record of it on each machine the release is for
// (x86-64, i386, arm64, armhf): the handler, the flags, the handler's way
// back and the signals held while it runs, 64 of them. Another machine may
// lay it out otherwise: there the C library installs the handler.
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__)
struct KernelAction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  unsigned long held[8 / sizeof(unsigned long)];
};

constexpr unsigned long kRestart = 0x10000000;  // SA_RESTART

#if defined(__x86_64__) || defined(__i386__)
// On x86 the handler returns by the way back that the program names, with
// SA_RESTORER, as the C library's own do: TalmoRestore. x86-64's kernel
// knows no other way, and its frame is always one for rt_sigreturn (system
// call 15). i386's kernel would take one from its vDSO, and a handler
// without SA_SIGINFO gets the frame of sigreturn (119), under the signal's
// number, which the way back takes off first. On arm the kernel gives the
// way back itself.
#if defined(__x86_64__)
#define TALMO_SIGRETURN "  mov $15, %eax\n  syscall\n"
#else
#define TALMO_SIGRETURN "  pop %eax\n  mov $119, %eax\n  int $0x80\n"
#endif
constexpr unsigned long kRestorer = 0x04000000;
extern "C" void TalmoRestore();
asm(".pushsection .text.TalmoRestore,\"ax\",@progbits\n"
    ".type TalmoRestore,@function\n"
    "TalmoRestore:\n" TALMO_SIGRETURN
    ".size TalmoRestore, .-TalmoRestore\n"
    ".popsection\n");
constexpr KernelAction kOnEnd = {OnEnd, kRestart | kRestorer, TalmoRestore, {}};
#else
constexpr KernelAction kOnEnd = {OnEnd, kRestart, nullptr, {}};
#endif

void HandleEnd(int signal_number) {
  syscall(SYS_rt_sigaction, signal_number, &kOnEnd, nullptr, sizeof kOnEnd.held);
}
#else
void HandleEnd(int signal_number) {
  struct sigaction on_end = {};
  on_end.sa_handler = OnEnd;
  on_end.sa_flags = SA_RESTART;
  sigemptyset(&on_end.sa_mask);
  sigaction(signal_number, &on_end, nullptr);
}
#endif

}  // namespace

namespace posix {

void Start(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  // Held back, not handled: a SIGINT stays pending, which is the break flag
  // that TakeBreak reads and clears, and a write that would raise SIGPIPE or
  // SIGXFSZ fails with EPIPE or EFBIG, as with the signal ignored. One call
  // holds all three, where handlers would take four.
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGPIPE);
  sigaddset(&held, SIGXFSZ);
  sigprocmask(SIG_BLOCK, &held, nullptr);
  // Handled: SIGHUP and SIGTERM end a run, but wait for the core while a
  // file is open for writing (OnEnd).
  HandleEnd(SIGHUP);
  HandleEnd(SIGTERM);
}

}  // namespace posix

namespace platform {

// ---------------------------------------------------------------------------
// Outcomes

namespace {

// The one place where errno becomes a DOS extended error code.
Status FromErrno(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ELOOP: case ENAMETOOLONG: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: return kAccessDenied;
    case ENOSPC: case EDQUOT: return kDiskFull;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kInsufficientMemory;
    case EROFS: return kWriteProtected;
    case ENXIO: case ENODEV: return kUnitNotRecognised;
    case EIO: case EPIPE: return kGeneralFailure;
    case EBUSY: case ETXTBSY: case EWOULDBLOCK: return kSharingViolation;
    default: return kNoCode;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Process

unsigned long CommandTail(char* buf, unsigned long cap) {
  unsigned long len = 0;
  for (int i = 1; i < g_argc; ++i) {
    if (len < cap) buf[len] = ' ';
    ++len;
    for (const char* p = g_argv[i]; *p != '\0'; ++p, ++len) {
      if (len < cap) buf[len] = *p;
    }
  }
  return len;
}

char* TextSpace(unsigned long* size) {
  *size = sizeof g_text_space;
  return g_text_space;
}

// "--help" and "--version", and lines that end in LF.
Conventions UserConventions() { return {true, false, false}; }

// ---------------------------------------------------------------------------
// Console: the controlling terminal, or standard error when there is none,
// which is then a log. The terminal keeps its own cursor and scrolls by
// itself, so the layer reports the cursor on the last row: every line end is
// then a scroll, written as CR LF on the terminal and as LF in a log, as its
// other lines end. Cells are collected and written at each cursor move.
// The column of the last cursor move is kept, so that a run that leaves the
// cursor inside a line (a stop message) ends that line on a terminal at
// exit, as a terminal program does.

namespace {

int g_console = -1;
bool g_console_tty = false;
int g_cursor_col = 1;
struct winsize g_console_size = {};
char g_out[1024];
unsigned g_out_len = 0;

void Flush() {
  unsigned done = 0;
  while (done < g_out_len) {
    ssize_t n = write(g_console, g_out + done, g_out_len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the console cannot fail a run: drop the rest
    done += static_cast<unsigned>(n);
  }
  g_out_len = 0;
}

void Emit(const char* bytes) {
  for (; *bytes != '\0'; ++bytes) {
    if (g_out_len == sizeof g_out) Flush();
    g_out[g_out_len++] = *bytes;
  }
}

int Console() {
  if (g_console < 0) {
    g_console = AboveStandard(open("/dev/tty", O_WRONLY | O_NOCTTY));
    if (g_console < 0) g_console = STDERR_FILENO;
    // Only a terminal has a window size: one question tells both.
    g_console_tty = ioctl(g_console, TIOCGWINSZ, &g_console_size) == 0;
  }
  return g_console;
}

}  // namespace

void ConsoleOpen(Screen* screen) {
  Console();
  screen->rows = 25;
  screen->cols = 80;
  if (g_console_tty) {
    if (g_console_size.ws_row > 0) screen->rows = g_console_size.ws_row;
    if (g_console_size.ws_col > 0) screen->cols = g_console_size.ws_col;
  }
  screen->row = screen->rows;
  screen->col = 1;
  screen->log = !g_console_tty;
}

void ConsolePut(int, int, unsigned char byte) {
  Console();
  Emit(cp437::kGlyph[byte]);
}

void ConsoleScroll() {
  Console();
  Emit(g_console_tty ? "\r\n" : "\n");
}

void ConsoleSetCursor(int, int col) {
  g_cursor_col = col;
  Flush();
}

void DiscardTypeAhead() {
  if (g_console_tty) tcflush(g_console, TCIFLUSH);
}

// ---------------------------------------------------------------------------
// Sound and break. The terminal's bell is the tone; the wait follows the
// ticks of an 18.2 Hz clock laid over the monotonic clock.

namespace {

constexpr long long kNanosPerSecond = 1000000000LL;
// One tick of the PC system clock: 65,536 / 1,193,182 s, in nanoseconds.
constexpr long long kTickNanos = 65536LL * kNanosPerSecond / 1193182LL;

long long Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * kNanosPerSecond + t.tv_nsec;
}

void SleepUntil(long long when) {
  struct timespec t;
  t.tv_sec = static_cast<time_t>(when / kNanosPerSecond);
  t.tv_nsec = static_cast<long>(when % kNanosPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
  }
}

}  // namespace

void Beep() {
  long long first_tick = (Now() / kTickNanos + 1) * kTickNanos;
  SleepUntil(first_tick);
  if (Console() >= 0 && g_console_tty) {
    Emit("\a");
    Flush();
  }
  SleepUntil(first_tick + 8 * kTickNanos);
}

void SoundIdle() {}  // the bell has ended before Beep returns

bool TakeBreak() {
  sigset_t pending;
  if (sigpending(&pending) != 0 || sigismember(&pending, SIGINT) != 1) {
    return false;
  }
  sigset_t taken;
  sigemptyset(&taken);
  sigaddset(&taken, SIGINT);
  struct timespec now = {0, 0};
  sigtimedwait(&taken, nullptr, &now);  // the pending SIGINT, cleared
  return true;
}

EndRequest TakeEndRequest() {
  int signal_number = g_end_signal;
  g_end_signal = 0;
  if (signal_number == SIGHUP) return EndRequest::kHangUp;
  if (signal_number == SIGTERM) return EndRequest::kTerminate;
  return EndRequest::kNone;
}

// ---------------------------------------------------------------------------
// Files. A DOS name becomes a path: "\" is "/", and a name or folder that
// does not exist as written is found by a directory entry that differs only
// in the case of a-z. A file with no write permission bit for anyone is
// read-only, for every user, as the DOS attribute is.

namespace {

// A path holds a DOS name of up to 255 bytes, the most that the text files
// pass: a path is never longer than its name. Kept this short, the buffers
// of a run fit the stack pages that the program starts with.
constexpr unsigned kPathSize = 256;
using Path = char[kPathSize];

bool SameButCase(const char* a, const char* b, unsigned b_len) {
  unsigned i = 0;
  for (; i < b_len; ++i) {
    if (a[i] == '\0' || ascii::Upper(a[i]) != ascii::Upper(b[i])) {
      return false;
    }
  }
  return a[i] == '\0';
}

// The path of a DOS name, into path; kDone, or the failure it names. A name
// past the 255 bytes of the interface, which the core never passes, is
// refused as a path not found: path has no room for it.
Status ToPath(const char* name, unsigned len, Path& path) {
  if (len >= 2 && name[1] == ':' && ascii::IsLetter(name[0])) return kInvalidDrive;
  if (len >= kPathSize) return kPathNotFound;
  for (unsigned i = 0; i < len; ++i) {
    if (name[i] == '\0') return kPathNotFound;
    path[i] = name[i] == '\\' ? '/' : name[i];
  }
  path[len] = '\0';
  return kDone;
}

// Upper-cases a-z in path from byte `from` on.
void UpperCaseFrom(char* path, unsigned from) {
  for (char* c = path + from; *c != '\0'; ++c) {
    *c = ascii::Upper(*c);
  }
}

// Whether the last part of path, from byte `from` on, exists upper-cased, as
// DOS programs name their files; if so, path is left upper-cased there and
// *st tells what it is. A part with no a-z is not asked after again.
bool ExistsUpperCased(Path& path, unsigned from, struct stat* st) {
  const char* c = path + from;
  while (*c != '\0' && ascii::Upper(*c) == *c) ++c;
  if (*c == '\0') return false;
  UpperCaseFrom(path, from);
  return stat(path, st) == 0;
}

// Writes at path + len the entry of the folder that the first len bytes of
// path name ("" for the current folder) that matches part but for case; the
// smallest such entry, so that the choice is the same on every run. False
// when none does. The folder is read with Linux's getdents64 straight into a
// buffer on the stack: opendir would allocate, a first call's only malloc.
bool AppendMatch(Path& path, unsigned len, const char* part,
                 unsigned part_len) {
  path[len] = '\0';
  int folder = open(len == 0 ? "." : path, O_RDONLY | O_DIRECTORY);
  if (folder < 0) return false;
  alignas(struct dirent64) char entries[2048];
  char* best = path + len;  // an entry that matches is as long as part
  bool found = false;
  for (;;) {
    long got = getdents64(folder, reinterpret_cast<struct dirent64*>(entries),
                          sizeof entries);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(entries + at);
      at += e->d_reclen;
      if (SameButCase(e->d_name, part, part_len) &&
          (!found || memcmp(e->d_name, best, part_len) < 0)) {
        memcpy(best, e->d_name, part_len + 1);
        found = true;
      }
    }
  }
  close(folder);
  return found;
}

enum class Match { kWhole, kAllButLast, kNone };

// When the folder of path exists as written, so does every folder on the
// way: writes that folder and its "/" into out, with *len its length, *rest
// the last part of path and *folder what the folder is. False when the path
// has no folder that is asked after ("x" or "/x"), or it is missing as
// written.
bool FolderAsWritten(const char* path, Path& out, unsigned* len,
                     const char** rest, struct stat* folder) {
  const char* slash = strrchr(path, '/');
  if (slash == nullptr || slash == path) return false;
  unsigned folder_len = static_cast<unsigned>(slash - path);
  memcpy(out, path, folder_len);
  out[folder_len] = '\0';
  struct stat st;
  if (stat(out, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *folder = st;
  out[folder_len] = '/';
  *len = folder_len + 1;
  *rest = slash + 1;
  return true;
}

// Writes path into out with each part that does not exist as written made
// the entry that matches it but for case: the part upper-cased when that
// exists, else the smallest such entry. kAllButLast: only the last part is
// missing (it stays as written); kNone: a folder on the way is missing.
// A folder that exists as written is asked after once, in one stat of the
// whole; else each part is asked after once. *folder tells what the last
// folder on the way is; its st_mode is 0 when the path names none.
Match MatchCase(const char* path, Path& out, struct stat* folder) {
  folder->st_mode = 0;
  unsigned len = 0;
  const char* p = path;
  if (!FolderAsWritten(path, out, &len, &p, folder) && *p == '/') {
    out[len++] = '/';
  }
  for (;;) {
    while (*p == '/') ++p;
    if (*p == '\0') {
      out[len] = '\0';
      return Match::kWhole;
    }
    const char* end = p;
    while (*end != '\0' && *end != '/') ++end;
    unsigned part_len = static_cast<unsigned>(end - p);
    if (len > 0 && out[len - 1] != '/') out[len++] = '/';
    memcpy(out + len, p, part_len);
    out[len + part_len] = '\0';
    bool last = *end == '\0';
    struct stat st;
    bool found = stat(out, &st) == 0 || ExistsUpperCased(out, len, &st);
    if (!found && AppendMatch(out, len, p, part_len)) {
      found = true;
      // A listed entry has not been asked after: a folder on the way must be.
      if (!last && stat(out, &st) != 0) st.st_mode = 0;
    }
    if (!found) {
      memcpy(out + len, p, part_len);  // the rest as written
      strcpy(out + len + part_len, end);
      return last ? Match::kAllButLast : Match::kNone;
    }
    if (!last) {
      if (!S_ISDIR(st.st_mode)) return Match::kNone;
      *folder = st;
    }
    len += part_len;
    p = end;
  }
}

bool ReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// What the layer knows of each file it has open, so that a run asks the
// system nothing twice: the type of a file cannot change while it is open,
// and only this process moves its position, as no handle is shared or
// passed on. The end is the size as this run left it, known only once it
// has set it: a file open for writing is locked against every other run,
// but a size read before the lock was taken may be another run's.
struct OpenFile {
  Handle fd;        // -1: a free record
  mode_t type;      // the S_IFMT bits
  bool reading;     // open for reading only
  off_t position;   // where the next read or write goes; -1: not known
  off_t end;        // the file's size; -1: not known
};

// TALMO keeps one file open at a time; the records have room to spare.
OpenFile g_files[4] = {{-1, 0, false, 0, 0}, {-1, 0, false, 0, 0},
                       {-1, 0, false, 0, 0}, {-1, 0, false, 0, 0}};

// Whether a plain file open only for reading has been left open at its
// Close (platform::Close).
bool g_read_left_open = false;

// The record of fd; with -1, a free record. nullptr when there is none.
OpenFile* Record(Handle fd) {
  for (OpenFile& f : g_files) {
    if (f.fd == fd) return &f;
  }
  return nullptr;
}

OpenFile* Known(Handle fd) { return fd < 0 ? nullptr : Record(fd); }

// Takes fd, just opened at position 0, into a free record; closes it when
// there is none. A regular file open for writing is first locked against
// every other run that writes it: kSharingViolation when one holds it, the
// file untouched. The lock goes with the file's close.
Status Keep(int fd, mode_t type, Access access, off_t end, Handle* handle) {
  OpenFile* f = Record(-1);
  Status status = f == nullptr ? kTooManyOpenFiles : kDone;
  bool written = access == Access::kWrite && type == S_IFREG;
  if (status == kDone && written) {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &whole) != 0) {
      status = errno == EACCES || errno == EAGAIN ? kSharingViolation
                                                  : FromErrno(errno);
    }
    end = -1;
  }
  if (status != kDone) {
    close(fd);
    return status;
  }
  *f = OpenFile{fd, type, access == Access::kRead, 0, end};
  if (written) g_written = fd;
  *handle = fd;
  return kDone;
}

bool IsDevice(mode_t type) {
  return type == S_IFCHR || type == S_IFIFO || type == S_IFSOCK;
}

// Opens path without blocking on a FIFO that has no writer (or reader), then
// makes the handle blocking again; refuses folders and, for writing,
// read-only files. TALMO starts no other program, so no handle needs
// closing on exec (and with musl, O_CLOEXEC costs a second system call).
Status OpenPath(const char* path, Access access, Handle* handle) {
  int flags = (access == Access::kRead ? O_RDONLY : O_WRONLY) | O_NOCTTY |
              O_NONBLOCK;
  int fd = AboveStandard(open(path, flags));
  if (fd < 0) return FromErrno(errno);
  struct stat st;
  Status status = kDone;
  if (fstat(fd, &st) != 0) {
    status = FromErrno(errno);
  } else if (S_ISDIR(st.st_mode) ||
             (access == Access::kWrite && S_ISREG(st.st_mode) && ReadOnly(st))) {
    status = kAccessDenied;
  } else if (!S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    status = FromErrno(errno);
  }
  if (status != kDone) {
    close(fd);
    return status;
  }
  return Keep(fd, st.st_mode & S_IFMT, access,
              S_ISREG(st.st_mode) ? st.st_size : -1, handle);
}

// What Open learnt of the name it was last given when it found the file
// missing but for its last part: the text files then ask Create for that
// name (platform.h), and Create takes the folders as Open found them
// instead of walking them again.
struct Missing {
  bool known;    // matched and folder hold what Open found for asked
  Path asked;    // the path the name gives
  Path matched;  // the same, its folders matched but for case
  struct stat folder;  // the last folder on the way, as MatchCase tells
};

Missing g_missing = {};

// The folder part of path ("." when there is none), into folder.
void FolderOf(const char* path, Path& folder) {
  const char* slash = strrchr(path, '/');
  if (slash == nullptr) {
    strcpy(folder, ".");
  } else if (slash == path) {
    strcpy(folder, "/");
  } else {
    memcpy(folder, path, static_cast<size_t>(slash - path));
    folder[slash - path] = '\0';
  }
}

}  // namespace

Status Open(const char* name, unsigned len, Access access, Handle* handle) {
  g_missing.known = false;
  Status status = ToPath(name, len, g_missing.asked);
  if (status != kDone) return status;
  status = OpenPath(g_missing.asked, access, handle);
  if (status != kFileNotFound) return status;
  switch (MatchCase(g_missing.asked, g_missing.matched, &g_missing.folder)) {
    case Match::kWhole: return OpenPath(g_missing.matched, access, handle);
    case Match::kAllButLast:
      g_missing.known = true;
      return kFileNotFound;
    case Match::kNone: return kPathNotFound;
  }
  return kNoCode;
}

Status Create(const char* name, unsigned len, Handle* handle) {
  Path asked;
  Status status = ToPath(name, len, asked);
  if (status != kDone) return status;
  bool known = g_missing.known && strcmp(asked, g_missing.asked) == 0;
  g_missing.known = false;
  char* path = g_missing.matched;
  struct stat st = g_missing.folder;
  if (!known) {
    switch (MatchCase(asked, g_missing.matched, &st)) {
      case Match::kWhole: return OpenPath(path, Access::kWrite, handle);
      case Match::kAllButLast: break;
      case Match::kNone: return kPathNotFound;
    }
  }
  const char* slash = strrchr(path, '/');
  UpperCaseFrom(path, slash == nullptr ? 0 : static_cast<unsigned>(slash - path + 1));
  if (st.st_mode == 0) {  // "." or "/": not on the way
    Path folder;
    FolderOf(path, folder);
    if (stat(folder, &st) != 0) return FromErrno(errno);
  }
  if (ReadOnly(st)) return kAccessDenied;
  // O_EXCL: this run made the file, so it is a plain one.
  int fd = AboveStandard(
      open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666));
  if (fd < 0 && errno == EEXIST) return OpenPath(path, Access::kWrite, handle);
  if (fd < 0) return FromErrno(errno);
  return Keep(fd, S_IFREG, Access::kWrite, 0, handle);
}

Status IsCharDevice(Handle handle, bool* is_device) {
  if (const OpenFile* f = Known(handle)) {
    *is_device = IsDevice(f->type);
    return kDone;
  }
  // A handle the process was started with: standard output.
  struct stat st;
  if (handle < 0) return kInvalidHandle;
  if (fstat(handle, &st) != 0) return FromErrno(errno);
  *is_device = IsDevice(st.st_mode & S_IFMT);
  return kDone;
}

Status SetRawInput(Handle) { return kDone; }  // bytes pass untranslated

Status Seek(Handle handle, unsigned long offset) {
  OpenFile* f = Known(handle);
  if (f == nullptr) return kInvalidHandle;
  off_t to = static_cast<off_t>(offset);
  if (IsDevice(f->type) || f->position == to) return kDone;
  if (lseek(handle, to, SEEK_SET) < 0) {
    f->position = -1;
    return FromErrno(errno);
  }
  f->position = to;
  return kDone;
}

namespace {

// Moves the known position of handle on by n bytes read or written, and
// the known end with it. A failed call leaves both to be asked again.
void Advance(Handle handle, ssize_t n) {
  OpenFile* f = Known(handle);
  if (f == nullptr) return;
  if (n < 0 || f->position < 0) {
    f->position = -1;
    f->end = -1;
    return;
  }
  f->position += n;
  if (f->end >= 0 && f->position > f->end) f->end = f->position;
}

}  // namespace

Status Read(Handle handle, char* buf, unsigned n, unsigned* got) {
  ssize_t r;
  do {
    r = read(handle, buf, n);
  } while (r < 0 && errno == EINTR);
  Advance(handle, r);
  if (r < 0) return FromErrno(errno);
  *got = static_cast<unsigned>(r);
  return kDone;
}

// A full disk, a file size limit or a full device is a short write.
Status Write(Handle handle, const char* buf, unsigned n, unsigned* put) {
  *put = 0;
  while (*put < n) {
    ssize_t w = write(handle, buf + *put, n - *put);
    if (w < 0 && errno == EINTR) continue;
    Advance(handle, w);
    if (w < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
    if (w < 0) return FromErrno(errno);
    if (w == 0) break;
    *put += static_cast<unsigned>(w);
  }
  return kDone;
}

Status Truncate(Handle handle) {
  OpenFile* f = Known(handle);
  if (f == nullptr) return kInvalidHandle;
  if (f->type != S_IFREG) return kDone;
  if (f->position < 0 && (f->position = lseek(handle, 0, SEEK_CUR)) < 0) {
    return FromErrno(errno);
  }
  // Already the end: a file that this run emptied and then wrote.
  if (f->end == f->position) return kDone;
  if (ftruncate(handle, f->position) != 0) {
    f->end = -1;
    return FromErrno(errno);
  }
  f->end = f->position;
  return kDone;
}

// A request to end that came while the file was open for writing, and that
// the core did not take, ends the process once the file is closed.
// A plain file open only for reading holds no lock and has nothing to
// write back: the first one closed is left for the exit to close, its
// record free, and costs no call. Only the first: a run that opens many
// holds one descriptor more, not many. The end of a pipe or a terminal is
// given back at once, as its other end may wait for that.
Status Close(Handle handle) {
  if (OpenFile* f = Known(handle)) {
    f->fd = -1;
    if (f->reading && f->type == S_IFREG && !g_read_left_open) {
      g_read_left_open = true;
      return kDone;
    }
  }
  Status status = close(handle) == 0 ? kDone : FromErrno(errno);
  if (handle == g_written) {
    g_written = -1;
    if (g_end_signal != 0) DieOf(g_end_signal);
  }
  return status;
}

// write(2) reports a full disk itself, as a short write or ENOSPC.
bool WritesNeedReadBack() { return false; }

Handle StandardOutput() {
  OpenStandard();
  return STDOUT_FILENO;
}

// ---------------------------------------------------------------------------
// End of the run: a line the run left open on a terminal is ended.

void Exit(int status) {
  if (g_console_tty && g_cursor_col != 1) Emit("\r\n");
  if (g_out_len > 0) Flush();
  _exit(status);
}

}  // namespace platform
