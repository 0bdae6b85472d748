// Real faults met by the built program: full disks and devices, read-only
// files and folders, missing and looping paths, long names, a FIFO with no
// writer, a huge sparse drop file and the longest first line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runner.h"
#include "tally.h"

namespace real {
namespace {

const std::string kDrop = "1 9600 x 2 y /NONE\r\n";
const std::string kBbs = "WILDCAT /B 9600 2 /T";
const std::string kNode(300, 'n');

enum class Left { kNothing, kOld, kWhole };  // what the launch batch is after

struct FaultCase {
  const char* what;
  void (*setup)(const Folder&);
  std::vector<std::string> words;
  int error;           // 0 for a written launch batch
  int position;
  std::string batch;   // the launch batch's name in the folder; "" for none
  Left left;
};

void Drop(const Folder& f) { f.Put("dobbs.bat", kDrop); }

const FaultCase kCases[] = {
    {"launch batch on /dev/full",
     [](const Folder& f) {
       Drop(f);
       ASSERT_EQ(symlink("/dev/full", f.Path("DOWC.BAT").c_str()), 0);
     },
     {".", "FDSW"}, 57, 421, "", Left::kNothing},
    {"read-only launch batch",
     [](const Folder& f) {
       Drop(f);
       f.Put("DOWC.BAT", OldBatch());
       chmod(f.Path("DOWC.BAT").c_str(), 0444);
     },
     {".", "FDSW"}, 75, 410, "DOWC.BAT", Left::kOld},
    {"read-only folder",
     [](const Folder& f) {
       Drop(f);
       mkdir(f.Path("wc").c_str(), 0555);
     },
     {"wc", "FDSW"}, 75, 410, "wc/DOWC.BAT", Left::kNothing},
    {"read-only folder holding a launch batch that may be written",
     [](const Folder& f) {
       Drop(f);
       mkdir(f.Path("wc").c_str(), 0755);
       f.Put("wc/DOWC.BAT", OldBatch());
       chmod(f.Path("wc").c_str(), 0555);
     },
     {"wc", "FDSW"}, 0, 0, "wc/DOWC.BAT", Left::kWhole},
    {"missing folder", Drop, {"nowhere", "FDSW"}, 76, 410, "nowhere", Left::kNothing},
    {"a file where a folder should be",
     [](const Folder& f) {
       Drop(f);
       f.Put("wc", "");
     },
     {"wc", "FDSW"}, 76, 410, "", Left::kNothing},
    {"launch batch that is a folder",
     [](const Folder& f) {
       Drop(f);
       mkdir(f.Path("DOWC.BAT").c_str(), 0755);
     },
     {".", "FDSW"}, 75, 410, "", Left::kNothing},
    {"drop file that is a folder",
     [](const Folder& f) { mkdir(f.Path("dobbs.bat").c_str(), 0755); },
     {".", "FDSW"}, 75, 210, "DOWC.BAT", Left::kNothing},
    {"drop file that is a symbolic link loop",
     [](const Folder& f) {
       ASSERT_EQ(symlink("dobbs.bat", f.Path("dobbs.bat").c_str()), 0);
     },
     {".", "FDSW"}, 76, 210, "DOWC.BAT", Left::kNothing},
    {"launch batch folder that is a symbolic link loop",
     [](const Folder& f) {
       Drop(f);
       ASSERT_EQ(symlink("loop", f.Path("loop").c_str()), 0);
     },
     {"loop", "FDSW"}, 76, 410, "", Left::kNothing},
    {"drop file that is a FIFO with no writer",
     [](const Folder& f) { ASSERT_EQ(mkfifo(f.Path("dobbs.bat").c_str(), 0644), 0); },
     {".", "FDSW"}, 62, 220, "DOWC.BAT", Left::kNothing},
    {"launch batch that is a FIFO with no reader",
     [](const Folder& f) {
       Drop(f);
       ASSERT_EQ(mkfifo(f.Path("DOWC.BAT").c_str(), 0644), 0);
     },
     {".", "FDSW"}, 68, 410, "", Left::kNothing},
    {"drop file on /dev/zero: a line that never ends",
     [](const Folder& f) { ASSERT_EQ(symlink("/dev/zero", f.Path("dobbs.bat").c_str()), 0); },
     {".", "FDSW"}, 15, 220, "DOWC.BAT", Left::kNothing},
    {"drop file on /dev/null",
     [](const Folder& f) { ASSERT_EQ(symlink("/dev/null", f.Path("dobbs.bat").c_str()), 0); },
     {".", "FDSW"}, 62, 220, "DOWC.BAT", Left::kNothing},
    {"node word of 300 bytes: a drop-file name over 255 bytes",
     Drop, {".", "FDML", "4", kNode}, 64, 210, "", Left::kNothing},
    {"node word of 300 bytes: never the file that its first 255 bytes name",
     [](const Folder& f) { f.Put("dobbs" + kNode.substr(0, 250), kDrop); },
     {".", "FDML", "4", kNode}, 64, 210, "DOWC" + std::string(249, 'N'), Left::kNothing},
    {"first line of 32,750 bytes",
     [](const Folder& f) {
       std::string line = kDrop.substr(0, kDrop.size() - 2);
       f.Put("dobbs.bat", line + std::string(32750 - line.size(), ' ') + "\r\n");
     },
     {".", "FDSW"}, 0, 0, "DOWC.BAT", Left::kWhole},
    {"first line of 32,751 bytes",
     [](const Folder& f) {
       std::string line = kDrop.substr(0, kDrop.size() - 2);
       f.Put("dobbs.bat", line + std::string(32751 - line.size(), ' ') + "\r\n");
     },
     {".", "FDSW"}, 15, 220, "DOWC.BAT", Left::kNothing},
};

TEST(RealFaults, EachStopsWithItsNumberAndLeavesNoWrongLaunchBatch) {
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    c.setup(folder);
    Outcome run = folder.Talmo(c.words);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.error);
    EXPECT_EQ(run.console, c.error == 0 ? "" : LogStopText(c.error, c.position));
    if (c.batch.empty()) continue;
    switch (c.left) {
      case Left::kNothing: EXPECT_FALSE(folder.Has(c.batch)); break;
      case Left::kOld: EXPECT_EQ(folder.Get(c.batch), OldBatch()); break;
      case Left::kWhole: EXPECT_EQ(folder.Get(c.batch), LaunchBatch(kBbs)); break;
    }
  }
  support::Tally("faults", sizeof kCases / sizeof kCases[0]);
}

// Every file size limit from none to the whole launch batch: the write that
// crosses it stops the run with 61 at that line, and the launch batch that
// was there is left empty, never partly written.
TEST(RealFaults, DiskFullAtEveryByteLeavesAnEmptyLaunchBatch) {
  Folder folder;
  Drop(folder);
  const std::string whole = LaunchBatch(kBbs);
  long runs = 0;
  for (long limit = 0; limit <= static_cast<long>(whole.size()); ++limit) {
    SCOPED_TRACE("file size limit " + std::to_string(limit));
    folder.Put("DOWC.BAT", std::string(400, 'o'));
    Options options;
    options.file_size_limit = limit;
    Outcome run = folder.Talmo({".", "FDSW"}, options);
    ++runs;
    if (limit == static_cast<long>(whole.size())) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(folder.Get("DOWC.BAT"), whole);
      break;
    }
    // The line whose text or line end passes the limit.
    size_t line_end = whole.find("\r\n");
    int line = 1;
    for (; static_cast<long>(line_end + 2) <= limit; ++line) {
      line_end = whole.find("\r\n", line_end + 2);
    }
    EXPECT_EQ(run.status, 61);
    EXPECT_EQ(run.console, LogStopText(61, 420 + line));
    EXPECT_EQ(folder.Get("DOWC.BAT"), "");
    if (::testing::Test::HasFailure()) break;
  }
  support::Tally("faults", runs);
}

// Standard handles that the caller closed: no file of the run takes one's
// number, so that a stop's message on standard error never lands in the
// launch batch, and standard output, for the help text or "CONS:", is
// /dev/null.
TEST(RealFaults, ClosedStandardHandlesAreNoFileOfTheRun) {
  const struct {
    const char* what;
    std::vector<int> closed;
    std::vector<std::string> words;
    long file_size_limit;
    int status;
    std::string batch;  // DOWC.BAT after the run
  } cases[] = {
      {"all three", {0, 1, 2}, {".", "FDSW"}, -1, 0, LaunchBatch(kBbs)},
      {"standard error, with a stop while the launch batch is open", {2},
       {".", "FDSW"}, 30, 61, ""},
      {"standard output, for the help text", {1}, {"--help"}, -1, 0, OldBatch()},
      {"standard output, for CONS:", {1}, {"CONS:", "FDSW"}, -1, 0, OldBatch()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    Drop(folder);
    folder.Put("DOWC.BAT", OldBatch());
    Options options;
    options.closed = c.closed;
    options.file_size_limit = c.file_size_limit;
    Outcome run = folder.Talmo(c.words, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Get("DOWC.BAT"), c.batch);
  }
  support::Tally("faults", sizeof cases / sizeof cases[0]);
}

// A 1 GB drop file (sparse) whose first line is short: the run reads one
// piece of it, no more than a 30-byte drop file costs. A sanitizer build
// reads files of its own, by amounts that vary from run to run; there the
// bound only shows that the file was not read through.
TEST(RealFaults, OnlyTheFirstLineOfAHugeDropFileIsRead) {
  Folder small, huge;
  small.Put("dobbs.bat", kDrop + "second line\r\n");
  huge.Put("dobbs.bat", kDrop + "second line\r\n");
  ASSERT_EQ(truncate(huge.Path("dobbs.bat").c_str(), 1LL << 30), 0);
  Outcome a = small.Talmo({".", "FDSW"});
  Outcome b = huge.Talmo({".", "FDSW"});
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(huge.Get("DOWC.BAT"), LaunchBatch(kBbs));
  ASSERT_GE(a.read_bytes, 0) << "no /proc/<pid>/io here";
#ifdef TALMO_SANITIZED
  const long long kSlack = 1 << 20;
#else
  // The huge file gives a whole 128-byte piece where the small one gives
  // its 33 bytes; nothing else is read.
  const long long kSlack = 128;
#endif
  EXPECT_LE(b.read_bytes, a.read_bytes + kSlack);
  support::Tally("faults", 1);
}

}  // namespace
}  // namespace real
