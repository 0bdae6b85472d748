// The help and version words: answered only when one of them is the whole
// command line, on standard output, with status 0; a failed write of the
// answer stops like any other.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sandbox.h"

namespace e2e {
namespace {

using Words = std::vector<std::string>;

const char kVersion[] = "talmo " TALMO_RELEASE "\n";

// The usage text as a sysop reads it: one screen, LF line ends on POSIX,
// and every word a new user needs.
void ExpectUsage(const std::string& text) {
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.rfind("talmo " TALMO_RELEASE " ", 0), 0u) << text;
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(line.size(), 79u) << line;
  }
  EXPECT_LE(count, 24);
  for (const char* word : {"DIRECTORY MAILER RATE-MODE [NODE]", "IM ", "FDNC ",
                           "FDSW ", "FDML ", "rate mode 3", "exit status", "130"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
}

struct OptionCase {
  Words words;
  int status;
  const char* answer;  // "usage", the version text, or "" for none
};

const OptionCase kOptions[] = {
    {{"--help"}, 0, "usage"},
    {{"-h"}, 0, "usage"},
    {{"  --help "}, 0, "usage"},  // one word after leading spaces
    {{"--version"}, 0, kVersion},
    // Not the whole command line, or not an option here: a folder.
    {{"--help", "fdsw", "3"}, 76, ""},
    {{"--version", "FDSW"}, 76, ""},
    {{"/?"}, 1, ""},
};

TEST(Options, HelpAndVersionOnlyAsTheWholeCommandLine) {
  std::string usage;
  for (const OptionCase& c : kOptions) {
    SCOPED_TRACE(c.words[0] + " (" + std::to_string(c.words.size()) + " words)");
    Sandbox box;
    box.Put("dobbs.bat", "1 16800 x 2 y /ARQ\r\n");
    auto before = box.Snapshot();
    Outcome run = box.Run(c.words);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(box.Snapshot(), before);
    if (std::string(c.answer) == "usage") {
      ExpectUsage(run.out);
      if (usage.empty()) usage = run.out;
      EXPECT_EQ(run.out, usage);  // every spelling gives the same text
      EXPECT_EQ(run.terminal, "");
    } else {
      EXPECT_EQ(run.out, c.answer);
      if (c.status == 0) {
        EXPECT_EQ(run.terminal, "");
      }
    }
  }
}

TEST(Options, AnswerThatCannotBeWrittenStops) {
  Sandbox box;
  RunOptions full;
  full.stdout_path = "/dev/full";
  Outcome run = box.Run({"--help"}, full);
  EXPECT_EQ(run.status, 57);
  EXPECT_EQ(run.terminal, TerminalStopText(57, 130));

  RunOptions limit;
  limit.file_size_limit = 4;  // standard output is a disk file here
  run = box.Run({"--version"}, limit);
  EXPECT_EQ(run.status, 61);
  EXPECT_EQ(run.terminal, TerminalStopText(61, 130));
  EXPECT_EQ(run.out, "talm");  // what was written stays: it may be a log
}

}  // namespace
}  // namespace e2e
