// valgrind memcheck over runs of the built program that take every way out
// of a run: no memory error, no leak.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runner.h"
#include "tally.h"

namespace real {
namespace {

struct MemcheckCase {
  const char* what;
  std::vector<std::string> words;
  std::string drop;  // "" for no drop file
  int status;
};

const MemcheckCase kCases[] = {
    {"the example run", {".", "fdsw", "3", "2"}, "1 16800 x 2 y /ARQ\r\n", 0},
    {"IM", {".", "IM", "3"}, "1 21600 x 2 /None y\r\n", 0},
    {"FDNC", {".", "FDNC"}, "1 14400 x 2\r\n", 0},
    {"FDML", {".", "FDML", "3", "7"}, "", 53},
    {"SCRN:", {"SCRN:", "FDSW"}, "1 9600 x 2 y \xff\r\n", 0},
    {"CONS:", {"CONS:", "FDSW"}, "1 9600 x 2 y /NONE\r\n", 0},
    {"NULL:", {"NULL:", "FDSW"}, "1 9600 x 2 y /NONE\r\n", 0},
    {"LPT1:", {"LPT1:", "FDSW"}, "1 9600 x 2 y /NONE\r\n", 244},
    {"COM1:", {"COM1:", "FDSW"}, "1 9600 x 2 y /NONE\r\n", 244},
    {"empty drop file", {".", "FDSW"}, "\x1a", 62},
    {"refused word", {".", "FDSW"}, "1 9600 x 2&x y\r\n", 5},
    {"first line too long", {".", "FDSW"}, std::string(32751, '9') + "\r\n", 15},
    {"missing folder", {"nowhere", "FDSW"}, "1 9600 x 2\r\n", 76},
    {"a drive letter", {"C:\\WC", "FDSW"}, "1 9600 x 2\r\n", 68},
    {"unknown mailer", {".", "NOSUCH"}, "", 1},
    {"no words at all", {}, "", 1},
};

void ExpectClean(const Folder& folder, const std::vector<std::string>& words, int status) {
  std::string log = folder.Beside("memcheck");
  Options options;
  options.wrapper = {VALGRIND, "--tool=memcheck", "--leak-check=full",
                     "--show-leak-kinds=all", "--errors-for-leak-kinds=all",
                     "--error-exitcode=99", "--log-file=" + log};
  Outcome run = folder.Talmo(words, options);
  std::string report = support::Slurp(log);
  unlink(log.c_str());
  EXPECT_EQ(run.status, status) << report;
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
  EXPECT_EQ(report.find("definitely lost: "), std::string::npos) << report;
}

TEST(Memcheck, EveryWayOutOfARunIsFreeOfMemoryErrorsAndLeaks) {
  for (const MemcheckCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    if (!c.drop.empty()) folder.Put("dobbs.bat", c.drop);
    ExpectClean(folder, c.words, c.status);
  }
  Folder full;
  full.Put("dobbs.bat", "1 9600 x 2 y /NONE\r\n");
  ASSERT_EQ(symlink("/dev/full", full.Path("DOWC.BAT").c_str()), 0);
  ExpectClean(full, {".", "FDSW"}, 57);
  support::Tally("memcheck", sizeof kCases / sizeof kCases[0] + 1);
}

}  // namespace
}  // namespace real
