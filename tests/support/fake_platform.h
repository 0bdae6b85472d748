// fake_platform.h - a platform layer for tests: files, folders, console and
// standard output held in memory, and any platform call made to fail on
// demand. A run goes either into a forked child (Run), or in this process
// with the platform's Exit jumping back to the caller (RunHere, for fuzzing).
#ifndef TALMO_TESTS_SUPPORT_FAKE_PLATFORM_H
#define TALMO_TESTS_SUPPORT_FAKE_PLATFORM_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace fake {

// The platform calls that a fault can hit.
enum class Call {
  kOpen, kCreate, kIsCharDevice, kSetRawInput, kSeek, kRead, kWrite,
  kTruncate, kClose, kCount
};
const char* NameOf(Call call);

// The nth call of one kind (counting from 1) fails with status; with
// sticky, every later call of that kind fails too. A short write instead
// writes `short_by` bytes fewer than asked (at least none) and reports done.
// A lost write reports every byte written but leaves NUL bytes in their
// place, as DOSBox does on a full host disk.
struct Fault {
  Call call = Call::kCount;  // kCount: no fault
  int nth = 0;
  platform::Status status = platform::kNoCode;
  bool sticky = false;
  bool short_write = false;
  unsigned short_by = 1;
  bool lost_write = false;
};

struct File {
  std::string bytes;
  bool device = false;     // a character device: read one byte at a time
  bool read_only = false;  // opening for writing gives kAccessDenied
  bool operator==(const File& o) const {
    return bytes == o.bytes && device == o.device && read_only == o.read_only;
  }
};

// Names are keyed as DOS matches them: a-z upper-cased, "\" between
// folders. A file's folder is what comes before its last "\"; "" (the
// current folder) and the root always exist.
using Files = std::map<std::string, File>;
std::string Key(const std::string& name);

// Everything a run starts from.
struct World {
  std::string tail;                 // the command tail, leading blank included
  Files files;
  std::set<std::string> folders;    // keyed like files
  Fault fault;
  bool early_codes = false;         // failures reported as by DOS before 3
  bool read_back = false;           // WritesNeedReadBack(), as on DOS
  platform::Conventions conventions{true, false, false};  // as on POSIX
  bool break_pressed = false;       // TakeBreak() reports a break once
  unsigned read_piece = 0;          // when not 0, reads give at most this much
  unsigned long text_space = platform::kTextSpaceSize;  // bytes of text space
  bool keep_trace = true;           // record every file call in Result::trace
};

struct CallRecord {
  Call call;
  std::string name;  // key of the file the call worked on; "" for none
  platform::Status status;
};

// Everything a run leaves.
struct Result {
  int status = -1;                 // exit status; -1 when the run did not exit
  int signal = 0;                  // the signal that killed the child, if any
  Files files;
  std::string out;                 // bytes written to the standard output
  std::string screen;              // rows of the screen, trailing blanks cut,
                                   // joined by "\n", last empty rows dropped
  std::vector<CallRecord> trace;   // every platform file call, in order
  bool fault_hit = false;          // the fault met its call
  unsigned long long most_read = 0;  // bytes delivered by reads, all files
  int open_handles = 0;            // handles the run had not closed at Exit
};

// Runs TALMO in a forked child over world and returns what it left.
// A child that has not exited after 20 seconds is killed.
Result Run(const World& world);

// Runs body in this process over world; the run's Exit comes back here.
// The core's channels and text space are reset before body runs.
Result RunHere(const World& world, void (*body)());

}  // namespace fake

#endif  // TALMO_TESTS_SUPPORT_FAKE_PLATFORM_H
