// platform.h - the seam between TALMO's portable core and one platform.
// Every platform folder (posix/, dos/, win32/) implements exactly these
// functions; the build picks one folder. Nothing here decides what TALMO
// does: a platform only moves bytes, keeps time and reports failures.
// Each folder holds the same parts under the same names: entry.cc, the
// process entry; platform.cc, these functions in this order; its own
// header, named for the folder; and CMakeLists.txt, its build. A folder
// adds only what its platform alone needs, each file saying why.
// Bytes in memory are char, as in the core's texts; a byte passed on its own
// is an unsigned char, its code 0 to 255.
#ifndef TALMO_PLATFORM_PLATFORM_H
#define TALMO_PLATFORM_PLATFORM_H

namespace platform {

// ---------------------------------------------------------------------------
// Outcomes
//
// A call that can fail returns a Status: kDone, or the DOS extended error
// code (0..255) of the failure, where 0 means "failed, no code given".
// A hardware (critical) failure met during the call is reported as
// kHardwareFailure + c, c being the low four bits of the failure code.
// The core turns a Status into a run-time error number; a platform never
// chooses error numbers itself.
using Status = int;
constexpr Status kDone = -1;
constexpr Status kHardwareFailure = 0x100;

// The DOS extended error codes that the platforms and the core name; any
// code 0..255 may occur.
enum DosError : int {
  kNoCode = 0,                    // no code given
  kInvalidFunction = 1,           // function not supported
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kMemoryBlocksDestroyed = 7,
  kInsufficientMemory = 8,
  kInvalidMemoryBlock = 9,        // invalid memory block address
  kInvalidEnvironment = 10,
  kInvalidFormat = 11,
  kInvalidAccessCode = 12,
  kInvalidData = 13,
  kReservedCode = 14,
  kInvalidDrive = 15,
  kRemoveCurrentDirectory = 16,   // attempt to remove the current directory
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteProtected = 19,           // 19 to 31: also the hardware
  kUnitNotRecognised = 20,        // failures 0 to 12, in order
  kDriveNotReady = 21,
  kCommandNotRecognised = 22,
  kDataError = 23,                // CRC
  kBadRequestLength = 24,         // bad request structure length
  kSeekError = 25,
  kMediaNotRecognised = 26,
  kSectorNotFound = 27,
  kOutOfPaper = 28,               // printer out of paper
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kDiskFull = 39,
  kFileExists = 80,
};

// ---------------------------------------------------------------------------
// Process

// The platform owns the process entry. It sets itself up (break handlers,
// its view of the command tail) and then calls RunTalmo(), below, which
// never returns: every run ends in Exit.

// Copies the command tail (the bytes after the program's name, without the
// closing carriage return, leading separator included) into buf, at most
// cap bytes, and returns its whole length, which may exceed cap.
// Does not block; never fails.
unsigned long CommandTail(char* buf, unsigned long cap);

// The fixed text space in which all of a run's text values live, and its
// size in bytes. Same block on every call. Does not block; never fails.
char* TextSpace(unsigned long* size);

// The core's longest text value, in bytes: a text that would grow past it
// stops the run with 15. It is here so that the text space can be sized by it.
constexpr unsigned kMaxText = 32750;

// The text space of a platform with room for every text of a run at its
// longest: the command tail, the first line, the BBS command line and the
// two file names, five texts, in whole 4 KiB pages, which a system maps
// whole anyway. DOS gives what its one segment leaves instead.
constexpr unsigned long kTextSpaceSize =
    (5 * static_cast<unsigned long>(kMaxText) + 4095) / 4096 * 4096;

// How this platform's users spell the help and version words, and how a
// line of its standard output ends. The core decides what the words do and
// holds the texts; a platform only names the spellings its users type.
struct Conventions {
  bool dash_options;   // "--help", "-h" and "--version", as on POSIX
  bool slash_options;  // "/?", as on DOS
  bool crlf_output;    // standard output lines end in CR LF, else in LF
};

// This platform's conventions; the same on every call. Does not block;
// never fails.
Conventions UserConventions();

// ---------------------------------------------------------------------------
// Console: a text screen of cells, written straight to the display and never
// through the standard output stream. Rows and columns count from 1.

struct Screen {
  int rows;  // height; 25 where the platform cannot tell
  int cols;  // width; 80 where the platform cannot tell
  int row;   // cursor row
  int col;   // cursor column
  // The console is a log, not a screen: standard error, with no terminal
  // or console to show it (a service, a scheduled job). Its lines are read
  // one after another, other programs' lines among them.
  bool log = false;
};

// Reports the screen size and where the cursor stands now.
// Does not block; never fails.
void ConsoleOpen(Screen* screen);

// Shows byte as its code-page-437 glyph in the cell (row, col), attribute 7.
// No byte acts as a control. Does not move the cursor. Never fails.
void ConsolePut(int row, int col, unsigned char byte);

// Scrolls the whole screen up one row; the new last row is blank,
// attribute 7. Never fails.
void ConsoleScroll();

// Puts the visible cursor at (row, col). Never fails.
void ConsoleSetCursor(int row, int col);

// Drops any keys typed ahead and not yet read. Never fails.
void DiscardTypeAhead();

// ---------------------------------------------------------------------------
// Sound and break

// One beep: waits for the next tick of the 18.2 Hz system clock, sounds
// about 800 Hz for 4.5 ticks from it, and returns 8 ticks after it.
// Blocks about 0.44 s; a break during the wait does not shorten it.
// Never fails: a platform with no speaker only waits.
void Beep();

// Waits until a tone still sounding has ended, then silences the speaker.
// Blocks at most the rest of one beep. Never fails.
void SoundIdle();

// Returns whether the break key was pressed since the last call, and clears
// that flag. Does not block; never fails.
bool TakeBreak();

// A request from outside the program to end the run.
enum class EndRequest {
  kNone,
  kHangUp,     // the terminal or console window went away: SIGHUP, or a
               // console's close event
  kTerminate,  // the system asks programs to end: SIGTERM, or a logoff or
               // shutdown event
};

// Returns the request that came since the last call, and clears it. A
// request waits for this call only while a disk file is open for writing,
// so that the core can empty that file before the run ends; at any other
// time it ends the process at once, as it ends any program. One that comes
// as the file is closed ends the process just after the close. A platform
// with no such requests always gives kNone. Does not block; never fails.
EndRequest TakeEndRequest();

// ---------------------------------------------------------------------------
// Files. Names are bytes as the core formed them: "\" as the separator, at
// most 255 bytes, none empty, letters in the case they were typed. The
// platform matches names without regard to the case of a-z, and names a
// file it creates with a-z upper-cased, as DOS does.

using Handle = int;

enum class Access { kRead, kWrite };

// Opens an existing file, read-only or write-only. Never creates.
// kFileNotFound when the file is missing, kPathNotFound when a folder on the
// way is; a read-only file opened for writing gives kAccessDenied. A disk
// file open for writing is kept from every other writer until it is closed
// (on DOS from 3 on, with SHARE): kSharingViolation when another has it open
// for writing, the file untouched. Does not block.
Status Open(const char* name, unsigned len, Access access, Handle* handle);

// Creates a new plain file, open write-only and kept from other writers as
// Open keeps one. Does not block.
// The core calls it only right after an Open of the same name that gave
// kFileNotFound. A platform may use what that Open found of the name's
// folders instead of looking them up again (POSIX does: it matches each
// folder but for case, which costs a walk); a Create of another name, or
// after another Open, finds them itself.
Status Create(const char* name, unsigned len, Handle* handle);

// Whether the handle (of Open, Create or StandardOutput) is a character
// device (a terminal, a pipe, a device) rather than a disk file. Does not
// block.
Status IsCharDevice(Handle handle, bool* is_device);

// Switches a character device to raw (untranslated) input. Does not block.
Status SetRawInput(Handle handle);

// Positions the handle at offset bytes from the start. On a character
// device this does nothing and succeeds. Does not block.
Status Seek(Handle handle, unsigned long offset);

// Reads up to n bytes; *got is 0 at the end of the input. May block on a
// character device until input arrives or its writers are gone.
Status Read(Handle handle, char* buf, unsigned n, unsigned* got);

// Writes n bytes (n > 0); *put may be less than n when the disk or device
// is full. May block on a character device.
Status Write(Handle handle, const char* buf, unsigned n, unsigned* put);

// Sets the end of a disk file at its current position; does nothing and
// succeeds on a character device. Does not block.
Status Truncate(Handle handle);

// Closes the handle; it is gone even when this fails.
Status Close(Handle handle);

// Whether a write that this platform reports done may yet not be on the
// disk. True on DOS, whose emulators take writes to a full host disk as
// done and leave NUL bytes where the data should be: the core then reads
// each disk file that it has written and closed back. The same on every
// call. Does not block; never fails.
bool WritesNeedReadBack();

// The process's standard output, for the "CONS:" device and the help and
// version texts.
Handle StandardOutput();

// ---------------------------------------------------------------------------
// End of the run

// Ends the process with this exit status, after the platform has put back
// whatever its process entry changed and written what it still holds for
// the console. Does not return.
[[noreturn]] void Exit(int status);

}  // namespace platform

// The core's entry, called once by the platform's process entry.
[[noreturn]] void RunTalmo();

#endif  // TALMO_PLATFORM_PLATFORM_H
