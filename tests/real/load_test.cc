// Many runs at once in one folder, and Ctrl+C at random moments of many
// runs: every launch batch exactly right, every run ending with a
// documented status.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "runner.h"
#include "tally.h"

namespace real {
namespace {

// 200 "FDML" runs started together, node n reading dobbs<n>.bat whose rate
// and fourth word are its own: each DOWC<n>.BAT holds its own line only.
TEST(Load, TwoHundredConcurrentRunsInOneFolderKeepToTheirOwnFiles) {
  constexpr int kRuns = 200;
  const char* const kRates[] = {"2400", "7200", "12000", "16800", "21600"};
  const char* const kAdjusted[] = {"2400", "9600", "14400", "19200", "38400"};
  Folder folder;
  for (int n = 1; n <= kRuns; ++n) {
    folder.Put("dobbs" + std::to_string(n) + ".bat",
               "1 " + std::string(kRates[n % 5]) + " x " + std::to_string(1000 + n) +
                   " y " + (n % 2 ? "/NONE" : "/ARQ") + "\r\n");
  }
  std::vector<pid_t> children;
  for (int n = 1; n <= kRuns; ++n) {
    children.push_back(folder.Start({".", "FDML", "3", std::to_string(n)}));
  }
  for (int n = 1; n <= kRuns; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    Outcome run = folder.Wait(children[static_cast<size_t>(n - 1)]);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "");
    std::string bbs = "WILDCAT /B " + std::string(kAdjusted[n % 5]) +
                      (n % 2 ? " " : "MNP ") + std::to_string(1000 + n) + " /T";
    EXPECT_EQ(folder.Get("DOWC" + std::to_string(n) + ".BAT"), LaunchBatch(bbs));
  }
  support::Tally("hostile", kRuns);
}

// SIGINT at a random moment. A break only ends a run at a console line, so a
// run that writes its launch batch ends with 0 and the whole batch, a stop
// with its own number, the unknown mailer with 130 or 1. A SIGINT that comes
// before the program has set up its break key ends it as the shell's 130
// (killed by SIGINT) before it touched anything.
TEST(Break, CtrlCAtRandomMomentsNeverLeavesAPartialLaunchBatch) {
  std::mt19937 random(20240601);
  const std::string old = OldBatch();
  const std::string whole = LaunchBatch("WILDCAT /B 19200MNP 2 /T");
  Folder folder;
  folder.Put("dobbs.bat", "1 16800 x 2 y /ARQ\r\n");
  int runs = 0;
  for (int i = 0; i < 300; ++i, ++runs) {
    folder.Put("DOWC.BAT", old);
    Options options;
    options.interrupt_after_us = std::uniform_int_distribution<long>(0, 2000)(random);
    SCOPED_TRACE("SIGINT after " + std::to_string(options.interrupt_after_us) + " us");
    Outcome run = folder.Talmo({".", "FDSW", "3"}, options);
    std::string batch = folder.Get("DOWC.BAT");
    if (run.signal == SIGINT) {
      EXPECT_EQ(batch, old);
    } else {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(batch, whole);
    }
    if (::testing::Test::HasFailure()) break;
  }
  // A stop, and the unknown mailer whose beep takes 0.44 s: neither touches
  // the launch batch.
  const std::string before = folder.Get("DOWC.BAT");
  for (int i = 0; i < 40; ++i, ++runs) {
    Options options;
    options.interrupt_after_us = std::uniform_int_distribution<long>(0, 2000)(random);
    Outcome run = folder.Talmo({"nowhere", "FDSW"}, options);
    EXPECT_TRUE(run.signal == SIGINT || run.status == 76);
  }
  for (long at : {0L, 1000L, 100000L, 300000L, 600000L}) {
    Options options;
    options.interrupt_after_us = at;
    Outcome run = folder.Talmo({".", "NOSUCH"}, options);
    ++runs;
    SCOPED_TRACE("unknown mailer, SIGINT after " + std::to_string(at) + " us");
    if (run.signal == SIGINT) {
      EXPECT_EQ(run.console, "");
    } else if (run.status == 130) {
      EXPECT_EQ(run.console, "");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, "No valid mailer specified\n");
    }
  }
  EXPECT_EQ(folder.Get("DOWC.BAT"), before);
  support::Tally("hostile", runs);
}

// Whether process pid runs talmo (no longer the test's forked copy, which
// holds the test's files until it execs) and has path open.
bool HasOpen(pid_t pid, const std::string& path) {
  char exe[4096], binary[4096];
  ssize_t len = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe);
  if (len <= 0 || realpath(TALMO_BINARY, binary) == nullptr ||
      std::string(exe, static_cast<size_t>(len)) != binary) {
    return false;
  }
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (struct dirent* e = readdir(dir)) {
    char target[4096];
    ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target);
    found = found || (n > 0 && std::string(target, static_cast<size_t>(n)) == path);
  }
  closedir(dir);
  return found;
}

// The same, at a moment that is sure to be inside the run: while it waits
// for its drop file, a FIFO whose writer sends the line only after the
// breaks. The read goes on; the run ends normally with the whole batch.
TEST(Break, CtrlCWhileTheRunWaitsForItsDropFileChangesNothing) {
  Folder folder;
  ASSERT_EQ(mkfifo(folder.Path("dobbs.bat").c_str(), 0644), 0);
  int writer = open(folder.Path("dobbs.bat").c_str(), O_RDWR | O_CLOEXEC);  // never blocks
  ASSERT_GE(writer, 0);
  pid_t child = folder.Start({".", "FDSW", "3"});
  // Once the run has the FIFO open, its break key is set up.
  struct timespec pause = {0, 1000 * 1000};
  for (int waited = 0; waited < 10000 && !HasOpen(child, folder.Path("dobbs.bat")); ++waited) {
    nanosleep(&pause, nullptr);
  }
  for (int i = 0; i < 5; ++i) kill(child, SIGINT);
  pause.tv_nsec = 50 * 1000 * 1000;
  nanosleep(&pause, nullptr);
  const std::string line = "1 16800 x 2 y /ARQ\r\n";
  ASSERT_EQ(write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  Outcome run = folder.Wait(child);
  close(writer);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  EXPECT_EQ(folder.Get("DOWC.BAT"), LaunchBatch("WILDCAT /B 19200MNP 2 /T"));
  support::Tally("hostile", 1);
}

}  // namespace
}  // namespace real
