// Runs that stop: the numbered stop message and exit status, the unknown
// mailer with its beep, Ctrl+C during that beep, and the reserved devices.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "sandbox.h"

namespace e2e {
namespace {

using Words = std::vector<std::string>;

struct StopCase {
  const char* what;
  void (*setup)(const Sandbox&);
  Words words;  // after the directory word, which is the sandbox + dir_tail
  const char* dir_tail;
  int error;
  int position;
};

void Drop(const Sandbox& box) { box.Put("dobbs.bat", "1 9600 x 2 y /NONE\r\n"); }

const StopCase kStops[] = {
    {"no drop file", [](const Sandbox&) {}, {"FDSW"}, "", 53, 210},
    {"no drop file of the node", Drop, {"FDML", "4", "3"}, "", 53, 210},
    {"empty drop file", [](const Sandbox& b) { b.Put("dobbs.bat", ""); },
     {"IM"}, "", 62, 220},
    {"drop file starts with 0x1A",
     [](const Sandbox& b) { b.Put("dobbs.bat", "\x1A" "1 9600 x 2\r\n"); },
     {"FDNC"}, "", 62, 220},
    {"first line too long",
     [](const Sandbox& b) {
       b.Put("dobbs.bat", "1 9600 x 2" + std::string(32741, ' ') + "\r\n");
     },
     {"FDSW"}, "", 15, 220},
    {"missing folder", Drop, {"FDSW"}, "/nowhere", 76, 410},
    {"missing folder on the way", Drop, {"FDSW"}, "/nowhere/wc", 76, 410},
    {"'*' in the directory", Drop, {"FDSW"}, "/w*", 64, 410},
    {"'?' in the directory", Drop, {"FDSW"}, "/w?", 64, 410},
    {"read-only launch batch",
     [](const Sandbox& b) {
       Drop(b);
       b.Put("DOWC.BAT", "old batch\r\n");
       chmod(b.Path("DOWC.BAT").c_str(), 0444);
     },
     {"FDSW"}, "", 75, 410},
};

TEST(Stops, EachFailureShowsItsNumberAndPositionAndWritesNothing) {
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    c.setup(box);
    auto before = box.Snapshot();
    Words words{box.dir() + c.dir_tail};
    words.insert(words.end(), c.words.begin(), c.words.end());
    Outcome run = box.Run(words);
    EXPECT_EQ(run.status, c.error);
    EXPECT_EQ(run.terminal, TerminalStopText(c.error, c.position));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(box.Snapshot(), before);
  }
}

TEST(Stops, LongestFirstLineIsRead) {
  Sandbox box;
  box.Put("dobbs.bat", "1 9600 x 2" + std::string(32740, ' ') + "\r\n");
  Outcome run = box.Run({box.dir(), "FDSW"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(box.Get("DOWC.BAT"), LaunchBatch("WILDCAT /B 9600MNP 2 /T"));
}

TEST(Stops, ADriveLetterNamesNoDriveHere) {
  for (const char* dir : {"C:\\WC", "c:wc"}) {
    SCOPED_TRACE(dir);
    Sandbox box;
    Drop(box);
    auto before = box.Snapshot();
    Outcome run = box.Run({dir, "fdsw", "3", "2"});
    EXPECT_EQ(run.status, 68);
    EXPECT_EQ(run.terminal, TerminalStopText(68, 410));
    EXPECT_EQ(box.Snapshot(), before);
  }
}

// A folder below the sandbox whose path is exactly len bytes long, made
// of parts of at most 200 bytes (a part may hold at most 255).
std::string FolderOfLength(const Sandbox& box, size_t len) {
  std::string path = box.dir();
  for (char part = 'a'; path.size() < len; ++part) {
    size_t room = len - path.size() - 1;
    path += "/" + std::string(room > 200 ? 100 : room, part);
  }
  box.MakeFolder(path.substr(box.dir().size()));
  return path;
}

// A name of 255 bytes is the longest there is; a longer one is refused
// whole, not cut to one that names another file or folder.
TEST(Stops, ANameOver255BytesStopsWith64AndWritesNothing) {
  struct {
    size_t batch_name;  // bytes in the launch batch name
    int error;
  } const kLengths[] = {{255, 0}, {256, 64}, {260, 64}, {300, 64}};
  for (const auto& c : kLengths) {
    SCOPED_TRACE("launch batch name of " + std::to_string(c.batch_name));
    Sandbox box;
    Drop(box);
    std::string folder = FolderOfLength(box, c.batch_name - 10);  // "/DOWC2.BAT"
    auto before = box.Snapshot();
    Outcome run = box.Run({folder, "FDSW", "3", "2"});
    EXPECT_EQ(run.status, c.error);
    if (c.error == 0) {
      EXPECT_EQ(run.terminal, "");
      EXPECT_EQ(support::Slurp(folder + "/DOWC2.BAT"), LaunchBatch("WILDCAT /B 9600 2 /T"));
    } else {
      EXPECT_EQ(run.terminal, TerminalStopText(c.error, 410));
      EXPECT_EQ(box.Snapshot(), before);
    }
  }
  // The drop file's name too: FDML's "dobbs" + node + ".bat".
  Sandbox box;
  Drop(box);
  Outcome run = box.Run({box.dir(), "FDML", "3", std::string(247, '7')});
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.terminal, TerminalStopText(64, 210));
}

// With no terminal (cron, a service, setsid) standard error is a log: each
// message is one line of it, so the next entry never runs on after it.
TEST(Stops, WithNoTerminalEachMessageIsALineOfStandardError) {
  struct {
    const char* mailer;
    int status;
    std::string log;
  } const kRuns[] = {
      {"FDSW", 53, "Error 53 at pgm-ctr: 210\n"},
      {"NOSUCH", 1, "No valid mailer specified\n"},
  };
  for (const auto& c : kRuns) {
    SCOPED_TRACE(c.mailer);
    Sandbox box;
    RunOptions options;
    options.no_terminal = true;
    Outcome run = box.Run({box.dir(), c.mailer}, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.log);
    EXPECT_EQ(run.out, "");
  }
}

// Each of these beeps for about 0.44 s, so there are only a few.
TEST(UnknownMailer, BeepsAndSaysSoWithStatusOne) {
  for (const Words& tail : {Words{}, Words{"FDSW\t", "3"}, Words{"FDSWX"}}) {
    SCOPED_TRACE(tail.empty() ? std::string("(none)") : tail[0]);
    Sandbox box;
    Drop(box);
    auto before = box.Snapshot();
    Words words{box.dir()};
    words.insert(words.end(), tail.begin(), tail.end());
    Outcome run = box.Run(words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.terminal, "\aNo valid mailer specified\r\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(box.Snapshot(), before);
  }
}

TEST(UnknownMailer, CtrlCDuringTheBeepEndsTheRunWithoutTheMessage) {
  Sandbox box;
  RunOptions options;
  options.interrupt_at_beep = true;
  Outcome run = box.Run({box.dir(), "XX"}, options);
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.terminal, "\a");
}

struct DeviceCase {
  const char* word;
  bool on_screen;  // the six lines on the terminal
  bool on_out;     // the six lines on standard output
  int error;       // 0, or the stop with its position
  int position;
};

const DeviceCase kDevices[] = {
    {"NULL:", false, false, 0, 0},   {"SCRN:", true, false, 0, 0},
    {"scrn:", true, false, 0, 0},    {"CONS:", false, true, 0, 0},
    {"LPT1:", false, false, 244, 421}, {"COM1:", false, false, 244, 410},
    {"KYBD:", false, false, 54, 410},
};

TEST(Devices, ADeviceAsTheDirectoryTakesTheLaunchBatch) {
  // 0x84 is a code-page letter: raw on standard output, its glyph as UTF-8
  // on the terminal.
  const std::string batch = LaunchBatch("WILDCAT /B 9600 2\x84 /T");
  const std::string shown = LaunchBatch("WILDCAT /B 9600 2\xc3\xa4 /T");
  for (const DeviceCase& c : kDevices) {
    SCOPED_TRACE(c.word);
    Sandbox box;
    box.Put("dobbs.bat", "1 9600 x 2\x84 y /NONE\r\n");
    auto before = box.Snapshot();
    Outcome run = box.Run({c.word, "FDSW"});
    EXPECT_EQ(run.status, c.error);
    EXPECT_EQ(run.terminal, c.error != 0 ? TerminalStopText(c.error, c.position)
                            : c.on_screen ? shown
                                          : "");
    EXPECT_EQ(run.out, c.on_out ? batch : "");
    EXPECT_EQ(box.Snapshot(), before);
    // A device takes no notice of what follows its colon, so a name past
    // 255 bytes is no longer one: a node word of 250 bytes changes nothing.
    Outcome node = box.Run({c.word, "FDNC", "3", "2"});
    Outcome long_node = box.Run({c.word, "FDNC", "3", std::string(250, '2')});
    EXPECT_EQ(long_node.status, c.error);
    EXPECT_EQ(long_node.terminal, node.terminal);
    EXPECT_EQ(long_node.out, node.out);
    EXPECT_EQ(box.Snapshot(), before);
  }
}

TEST(Devices, ScreenLinesWrapAtTheTerminalWidth) {
  Sandbox box;
  std::string fourth(80, 'w');
  box.Put("dobbs.bat", "1 9600 x " + fourth + " y /NONE\r\n");
  Outcome run = box.Run({"SCRN:", "FDSW"});
  std::string line2 = "WILDCAT /B 9600 " + fourth + " /T";
  std::string wrapped = line2.substr(0, 80) + "\r\n" + line2.substr(80);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.terminal, LaunchBatch(wrapped));
}

}  // namespace
}  // namespace e2e
