// Hostile drop files on the built program: NUL, 0x1A, lone CR and LF, the
// bytes 0x80-0xFF, terminal escapes shown through "SCRN:", and the "%"
// variables and "&" / "|" chains that would hijack the batch line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "runner.h"
#include "tally.h"

namespace real {
namespace {

std::string High() {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

struct HostileCase {
  const char* what;
  std::string drop;    // the drop file's bytes
  const char* mode;    // the rate-mode word
  int error;           // 0 when the launch batch is written
  int position;
  std::string bbs;     // its line 2
};

const HostileCase kCases[] = {
    {"NUL in the rate word", std::string("1 96\0" "00 x 2 y /NONE\r\n", 20), "4", 5, 300, ""},
    {"NUL in the fourth word", std::string("1 9600 x \0" "2 y /NONE\r\n", 20), "4", 5, 310, ""},
    {"NUL in an unused word", std::string("1\0 9600 x 2 y /NONE\r\n", 21), "4", 0, 0,
     "WILDCAT /B 9600 2 /T"},
    {"0x1A first", "\x1a" "1 9600 x 2 y /NONE\r\n", "4", 62, 220, ""},
    {"0x1A ends the line before the marker", "1 9600 x 2\x1a y /NONE\r\n", "4", 0, 0,
     "WILDCAT /B 9600MNP 2 /T"},
    {"lone CR ends the line", "1 9600 x 2 y\r/NONE\r\n", "4", 0, 0, "WILDCAT /B 9600MNP 2 /T"},
    {"lone LF inside the rate word", "1 9600\nx 2 y /NONE\r\n", "4", 5, 300, ""},
    {"lone LF inside an unused word", "1 9600 x 2 y\n /NONE\r\n", "4", 0, 0,
     "WILDCAT /B 9600 2 /T"},
    {"LF line ends only: the whole file is one line", "1 9600 x 2 y /NONE\nrem\n", "4", 0, 0,
     "WILDCAT /B 9600MNP 2 /T"},
    {"bytes 0x80-0xFF pass as text", "1 9600 x " + High() + " y /NONE\r\n", "4", 0, 0,
     "WILDCAT /B 9600 " + High() + " /T"},
    {"ESC sequence in the fourth word", "1 9600 x \x1b[2J\x1b]0;pwned\x07 y /NONE\r\n", "4",
     5, 310, ""},
    {"%PATH% in the rate word", "1 %PATH% x 2 y /NONE\r\n", "4", 5, 300, ""},
    {"%1 in the fourth word", "1 9600 x %1 y /NONE\r\n", "4", 5, 310, ""},
    {"%~dp0 in the fourth word", "1 9600 x %~dp0 y /NONE\r\n", "4", 5, 310, ""},
    {"%% in the fourth word", "1 9600 x 2%%x y /NONE\r\n", "4", 5, 310, ""},
    {"& chain in the fourth word", "1 9600 x 2&del y /NONE\r\n", "4", 5, 310, ""},
    {"&& chain in the rate word", "1 9600&&format x 2 y /NONE\r\n", "4", 5, 300, ""},
    {"| chain in the rate word", "1 9600|format x 2 y /NONE\r\n", "4", 5, 300, ""},
    {"|| chain in the fourth word", "1 9600 x 2||x y /NONE\r\n", "4", 5, 310, ""},
    {"^ escape in the fourth word", "1 9600 x 2^ y /NONE\r\n", "4", 5, 310, ""},
    {"redirection in the fourth word", "1 9600 x 2>NUL y /NONE\r\n", "4", 5, 310, ""},
    {"a chain that mode 3 replaces by 38400", "1 28800&del x 2 y /NONE\r\n", "3", 0, 0,
     "WILDCAT /B 38400 2 /T"},
    {"a chain with a rate mode 3 leaves alone", "1 9600&del x 2 y /NONE\r\n", "3", 5, 300, ""},
    {"hostile marker word: compared, never written", "1 9600 x 2 y %x%&|\x1b\r\n", "4", 0, 0,
     "WILDCAT /B 9600MNP 2 /T"},
};

TEST(HostileDropFiles, AreWrittenAsTextOrRefusedLeavingTheOldBatch) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    folder.Put("dobbs.bat", c.drop);
    folder.Put("DOWC.BAT", OldBatch());
    Outcome run = folder.Talmo({".", "FDSW", c.mode});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.error);
    EXPECT_EQ(run.console, c.error ? LogStopText(c.error, c.position) : "");
    EXPECT_EQ(folder.Get("DOWC.BAT"), c.error ? OldBatch() : LaunchBatch(c.bbs));
  }
  support::Tally("hostile", sizeof kCases / sizeof kCases[0]);
}

// The code points of UTF-8 text; -1 for a byte that does not decode.
std::vector<long> CodePoints(const std::string& text) {
  std::vector<long> points;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
      points.push_back(-1);
      ++i;
      continue;
    }
    long cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      cp = cp << 6 | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
    }
    points.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return points;
}

// Whether the console text, a log, holds a control for a terminal that
// shows it: any C0 byte but the LF of a new line, DEL, a C1 code, or bytes
// that are not UTF-8.
bool HasControl(const std::string& console) {
  std::vector<long> points = CodePoints(console);
  for (size_t i = 0; i < points.size(); ++i) {
    long cp = points[i];
    if (cp == '\n') continue;
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return true;
  }
  return false;
}

// "SCRN:" shows the launch batch on the console. Every byte that a drop
// file can get into it shows as a glyph, and none drives the terminal.
TEST(HostileDropFiles, ShownThroughScrnNoByteActsOnTheTerminal) {
  std::string word;
  for (int b = 0x21; b <= 0xFF; ++b) {
    if (!support::Refused(static_cast<unsigned char>(b))) word += static_cast<char>(b);
  }
  Folder folder;
  folder.Put("dobbs.bat", "1 9600\x9b" "2J x " + word + " y /NONE\r\n");
  Outcome run = folder.Talmo({"SCRN:", "FDSW"});
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(HasControl(run.console));
  // Each byte of line 2 is one character on the screen; in the log, LF
  // ends each of the six lines where the file has CR LF.
  EXPECT_GE(CodePoints(run.console).size(),
            LaunchBatch("WILDCAT /B 9600\x9b" "2J " + word + " /T").size() - 6);
  EXPECT_EQ(run.console.find('\x1b'), std::string::npos);
  support::Tally("hostile", 1);
}

// The console layer itself, given every byte: with no terminal it writes to
// standard error, one printable character per byte.
TEST(Console, EveryByteShowsAsAGlyphAndNoneIsAControl) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    dup2(fds[1], 2);
    platform::Screen screen;
    platform::ConsoleOpen(&screen);
    for (int b = 0; b < 256; ++b) platform::ConsolePut(1, 1, static_cast<unsigned char>(b));
    platform::ConsoleScroll();
    platform::Exit(0);
  }
  close(fds[1]);
  std::string console;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) console.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(HasControl(console));
  EXPECT_EQ(CodePoints(console).size(), 256u + 1u);  // the glyphs, then LF
  EXPECT_EQ(console.back(), '\n');
  support::Tally("hostile", 256);
}

}  // namespace
}  // namespace real
