// One launch batch under two runs at once, and SIGTERM and SIGHUP while it
// is written: no run reports success over a batch it did not write whole,
// the run that finds the batch held stops with 70 and changes nothing, and
// a request to end during the writes leaves the batch empty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "tally.h"

namespace real {
namespace {

// The two drop files of two nodes that share one launch batch, and the
// line 2 each gives.
const char kDropA[] = "1 2400 x 2 y /NONE\r\n";
const char kDropB[] = "1 16800 x 1234567890 y /ARQ\r\n";
const char kBbsA[] = "WILDCAT /B 2400MNP 2 /T";
const char kBbsB[] = "WILDCAT /B 19200MNP 1234567890 /T";

// The command that runs talmo: TALMO_COMMAND's words when it is set, as
// the tests of another architecture's talmo set it to its emulator and its
// program (tests/qemu); else the built talmo.
std::vector<std::string> TalmoCommand() {
  const char* command = std::getenv("TALMO_COMMAND");
  if (command == nullptr) return {TALMO_BINARY};
  std::vector<std::string> words;
  std::istringstream in(command);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The file that descriptor fd of process pid is open on, "" for none.
std::string OpenOn(pid_t pid, unsigned long long fd) {
  char target[PATH_MAX];
  std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

// Runs talmo in folder with these words under ptrace and calls at() while
// it is held on entering its nth system call `number` on the file at
// `file`; returns how it ended. The file is told by the descriptor's
// target, so that an emulator's own calls on other files do not count. The
// console (standard error) goes to a file beside the folder.
Outcome Traced(const Folder& folder, const std::vector<std::string>& words,
               long number, const std::string& file, int nth,
               const std::function<void(pid_t)>& at) {
  const std::string console = folder.Beside("traced-console");
  char resolved[PATH_MAX];
  const std::string path = realpath(file.c_str(), resolved) ? resolved : "";
  const std::vector<std::string> command = TalmoCommand();
  pid_t child = fork();
  if (child == 0) {
    setsid();
    if (chdir(folder.dir().c_str()) != 0) _exit(250);
    int in = open("/dev/null", O_RDONLY);
    int err = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(in, 1);
    dup2(err, 2);
    close(in);
    close(err);
    alarm(20);
    std::vector<char*> argv;
    for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execv(argv[0], argv.data());
    _exit(251);
  }
  Outcome run;
  int status = 0;
  waitpid(child, &status, 0);  // its SIGSTOP
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int seen = 0, deliver = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    deliver = 0;
    if (waitpid(child, &status, 0) != child) break;
    if (WIFEXITED(status)) {
      run.status = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      run.signal = WTERMSIG(status);
      break;
    }
    int stop = WSTOPSIG(status);
    if (stop == (SIGTRAP | 0x80)) {
      struct __ptrace_syscall_info info = {};
      ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY &&
          static_cast<long>(info.entry.nr) == number &&
          OpenOn(child, info.entry.args[0]) == path && ++seen == nth) {
        at(child);
      }
    } else if (stop != SIGTRAP) {  // SIGTRAP: the stop after execv
      deliver = stop;
    }
  }
  run.console = support::Slurp(console);
  return run;
}

// Run A held in the middle of its launch batch while run B, a node with
// the same node word, runs whole: B stops with 70 at the open and changes
// nothing, and A goes on to write its own batch whole. Held at each write,
// and before its first: A has emptied the batch by then.
TEST(Contention, ARunThatFindsTheBatchBeingWrittenStopsWith70AndChangesNothing) {
  Folder a, b, wc;
  a.Put("dobbs.bat", kDropA);
  b.Put("dobbs.bat", kDropB);
  const std::string old = OldBatch();
  for (int nth : {1, 2, 7, 12}) {
    SCOPED_TRACE("A held at its write " + std::to_string(nth));
    wc.Put("DOWC2.BAT", old);
    std::string before_b, after_b;
    Outcome run_b;
    Outcome run_a = Traced(a, {wc.dir(), "FDNC", "3", "2"}, SYS_write, wc.Path("DOWC2.BAT"), nth, [&](pid_t) {
      before_b = wc.Get("DOWC2.BAT");
      run_b = b.Talmo({wc.dir(), "FDNC", "3", "2"});
      after_b = wc.Get("DOWC2.BAT");
    });
    EXPECT_EQ(after_b, before_b);
    EXPECT_NE(before_b, old);  // A has emptied it before its first write
    EXPECT_EQ(run_b.status, 70);
    EXPECT_EQ(run_b.console, LogStopText(70, 410));
    EXPECT_EQ(run_a.status, 0);
    EXPECT_EQ(run_a.console, "");
    EXPECT_EQ(wc.Get("DOWC2.BAT"), LaunchBatch(kBbsA));
  }
  support::Tally("hostile", 8);
}

// Pairs started at once, as two nodes of one node word are: whichever runs
// report 0, the batch is whole and the last such run's; a run that met the
// other's lock stops with 70. How many pairs met is printed, not asserted:
// it follows the machine's load.
TEST(Contention, PairsStartedAtOnceNeverLeaveATornBatchReportedAsWritten) {
  constexpr int kPairs = 200;
  Folder a, b, wc;
  a.Put("dobbs.bat", kDropA);
  b.Put("dobbs.bat", kDropB);
  const std::string batch_a = LaunchBatch(kBbsA), batch_b = LaunchBatch(kBbsB);
  int met = 0;
  for (int i = 0; i < kPairs; ++i) {
    wc.Put("DOWC2.BAT", OldBatch());
    pid_t pa = a.Start({wc.dir(), "FDNC", "3", "2"});
    pid_t pb = b.Start({wc.dir(), "FDNC", "3", "2"});
    Outcome ra = a.Wait(pa), rb = b.Wait(pb);
    std::string batch = wc.Get("DOWC2.BAT");
    SCOPED_TRACE("pair " + std::to_string(i) + ": " + std::to_string(ra.status) + " " +
                 std::to_string(rb.status));
    for (const Outcome* r : {&ra, &rb}) {
      EXPECT_TRUE(r->status == 0 || r->status == 70);
      EXPECT_EQ(r->console, r->status == 70 ? LogStopText(70, 410) : "");
    }
    EXPECT_FALSE(ra.status == 70 && rb.status == 70);
    met += ra.status == 70 || rb.status == 70;
    // The batch of a run that reports it written, the later's when both do.
    EXPECT_TRUE((ra.status == 0 && batch == batch_a) || (rb.status == 0 && batch == batch_b))
        << batch;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("pairs on one launch batch: %d, one run stopped with 70: %d\n", kPairs, met);
  support::Tally("hostile", 2 * kPairs);
}

// SIGTERM and SIGHUP as the run enters one of its twelve writes of the
// launch batch (each line's text, then its CR LF): the batch is left empty
// and the run stops with 143 or 129 where it next looks, at the next line
// or at the close. At the drop file's read, before the batch is opened, the
// signal ends the run as it ends any program, the batch as it was.
TEST(Termination, SigtermAndSighupDuringTheWritesLeaveTheBatchEmpty) {
  Folder folder;
  folder.Put("dobbs.bat", kDropA);
  const std::string old = OldBatch();
  int runs = 0;
  for (int signal_number : {SIGTERM, SIGHUP}) {
    int status = signal_number == SIGTERM ? 143 : 129;
    for (int nth = 1; nth <= 12; ++nth, ++runs) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + " at write " + std::to_string(nth));
      folder.Put("DOWC2.BAT", old);
      Outcome run = Traced(folder, {".", "FDNC", "3", "2"}, SYS_write,
                           folder.Path("DOWC2.BAT"), nth,
                           [&](pid_t child) { kill(child, signal_number); });
      int line = (nth + 1) / 2;
      EXPECT_EQ(run.status, status);
      EXPECT_EQ(run.console, LogStopText(status, line < 6 ? 421 + line : 430));
      EXPECT_EQ(folder.Get("DOWC2.BAT"), "");
    }
    SCOPED_TRACE("signal " + std::to_string(signal_number) + " at the drop file's read");
    folder.Put("DOWC2.BAT", old);
    Outcome run = Traced(folder, {".", "FDNC", "3", "2"}, SYS_read,
                         folder.Path("dobbs.bat"), 1,
                         [&](pid_t child) { kill(child, signal_number); });
    ++runs;
    EXPECT_EQ(run.signal, signal_number);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(folder.Get("DOWC2.BAT"), old);
  }
  support::Tally("hostile", runs);
}

}  // namespace
}  // namespace real
