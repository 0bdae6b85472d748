// What a run refuses to leave behind: no partly written launch batch after
// a failed write, and no batch line changed by a drop-file word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sandbox.h"

namespace e2e {
namespace {

TEST(FailedWrite, LeavesAnEmptyLaunchBatch) {
  // 50 bytes hold lines 1 and 2 (37 bytes) but not line 3.
  Sandbox box;
  box.Put("dobbs.bat", "1 16800 x 2 y /ARQ\r\n");
  box.Put("DOWC2.BAT", std::string(200, 'o'));
  RunOptions options;
  options.file_size_limit = 50;
  Outcome run = box.Run({box.dir(), "FDSW", "3", "2"}, options);
  EXPECT_EQ(run.status, 61);
  EXPECT_EQ(run.terminal, TerminalStopText(61, 423));
  ASSERT_TRUE(box.Has("DOWC2.BAT"));
  EXPECT_EQ(box.Get("DOWC2.BAT"), "");
}

TEST(FailedWrite, AFullDeviceIsADeviceError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  Sandbox box;
  box.Put("dobbs.bat", "1 9600 x 2 y /NONE\r\n");
  ASSERT_EQ(symlink("/dev/full", box.Path("DOWC.BAT").c_str()), 0);
  Outcome run = box.Run({box.dir(), "FDSW"});
  EXPECT_EQ(run.status, 57);
  EXPECT_EQ(run.terminal, TerminalStopText(57, 421));
}

// Bytes that would give the batch line another meaning.
const std::string kUnsafe = std::string("<>|&^%\"\x7F\x01\x09\x0A\x1B\x1F") +
                            std::string(1, '\0');

TEST(UnsafeWords, ARateOrFourthWordThatWouldChangeTheBatchLineIsRefused) {
  for (char byte : kUnsafe) {
    for (bool in_rate : {true, false}) {
      std::string rate = "9600", fourth = "2";
      (in_rate ? rate : fourth).insert(1, 1, byte);
      SCOPED_TRACE(std::string(in_rate ? "rate" : "fourth") + " word with byte " +
                   std::to_string(static_cast<unsigned char>(byte)));
      Sandbox box;
      box.Put("dobbs.bat", "1 " + rate + " x " + fourth + " y /NONE\r\n");
      box.Put("DOWC.BAT", OldBatch());
      auto before = box.Snapshot();
      Outcome run = box.Run({box.dir(), "FDSW", "3"});
      EXPECT_EQ(run.status, 5);
      EXPECT_EQ(run.terminal, TerminalStopText(5, in_rate ? 300 : 310));
      EXPECT_EQ(box.Snapshot(), before);
    }
  }
}

struct RateCase {
  const char* mode;
  const char* drop;
  int error;          // 0 for a written launch batch
  const char* line2;  // its command line
};

// Mode "3" replaces a rate above 19200 by 38400 before the check.
const RateCase kReplaced[] = {
    {"3", "1 28800|x x 2 y /ARQ\r\n", 0, "WILDCAT /B 38400MNP 2 /T"},
    {"3", "1 &H4B01 x 2 y /ARQ\r\n", 0, "WILDCAT /B 38400MNP 2 /T"},
    {"4", "1 28800|x x 2 y /ARQ\r\n", 5, nullptr},
    {"3", "1 &H4B00 x 2 y /ARQ\r\n", 5, nullptr},
    {"3", "1 28800 x 2>x y /ARQ\r\n", 5, nullptr},
};

TEST(UnsafeWords, ARateThatModeThreeReplacesIsSafe) {
  for (const RateCase& c : kReplaced) {
    SCOPED_TRACE(std::string("mode ") + c.mode + ": " + c.drop);
    Sandbox box;
    box.Put("dobbs.bat", c.drop);
    Outcome run = box.Run({box.dir(), "FDSW", c.mode});
    EXPECT_EQ(run.status, c.error);
    if (c.error == 0) {
      EXPECT_EQ(box.Get("DOWC.BAT"), LaunchBatch(c.line2));
    } else {
      EXPECT_FALSE(box.Has("DOWC.BAT"));
    }
  }
}

}  // namespace
}  // namespace e2e
