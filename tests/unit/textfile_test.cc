// The text-file channels over real files: line ends, the read-ahead
// boundary, channel rules, names and the reserved devices.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/textfile.h"

namespace {

using ::testing::ExitedWithCode;

Text T(const std::string& s) { return Text{s.data(), static_cast<unsigned>(s.size())}; }
std::string S(Text t) { return std::string(t.bytes, t.len); }

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTextSpace();
    char tmpl[] = "/tmp/talmo-unit-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    CloseAllTextFiles();
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Opens name for reading, checks the lines it gives, then that the next
  // read stops with 62.
  void ExpectLines(const std::string& bytes, const std::vector<std::string>& lines) {
    Put("IN.TXT", bytes);
    OpenTextFile(kAtNowhere, 1, T(Path("IN.TXT")), Direction::kRead);
    for (const std::string& line : lines) {
      EXPECT_EQ(S(ReadLine(kAtNowhere, 1)), line);
    }
    EXPECT_EXIT(ReadLine(kAtNowhere, 1), ExitedWithCode(62), "");
    CloseTextFile(kAtNowhere, 1);
  }

  std::string dir_;
};

TEST_F(TextFileTest, LineEndRules) {
  ExpectLines("A B\r\nC\r\n", {"A B", "C"});
  ExpectLines("A\nB\n", {"A\nB\n"});
  ExpectLines("A\rB", {"A", "B"});
  ExpectLines("A\r\n\nB", {"A", "\nB"});
  ExpectLines("A\r\r\n", {"A", ""});
  ExpectLines("ABC\x1a" "DEF\r\n", {"ABC"});
  ExpectLines("ABC", {"ABC"});
  ExpectLines("", {});
  ExpectLines("\x1a" "ABC", {});
  ExpectLines("\r", {""});
  ExpectLines(std::string("a\0b\tc\r\n", 7), {std::string("a\0b\tc", 5)});
}

TEST_F(TextFileTest, CrLfAcrossTheReadAheadBoundary) {
  std::string first(127, 'x');
  ExpectLines(first + "\r\nNEXT", {first, "NEXT"});
  ExpectLines(first + "\r" + "NEXT", {first, "NEXT"});
  std::string line(300, 'y');
  ExpectLines(line + "\r\n" + line, {line, line});
}

TEST_F(TextFileTest, LongestLine) {
  std::string longest(kMaxText, 'z');
  ExpectLines(longest + "\r\n", {longest});
  Put("LONG.TXT", longest + "z");
  OpenTextFile(kAtNowhere, 1, T(Path("LONG.TXT")), Direction::kRead);
  EXPECT_EXIT(ReadLine(kAtNowhere, 1), ExitedWithCode(15), "");
}

TEST_F(TextFileTest, WritingPutsCrLfAndEmptiesAnOldFile) {
  Put("OUT.TXT", std::string(500, 'o'));
  OpenTextFile(kAtNowhere, 1, T(Path("OUT.TXT")), Direction::kWrite);
  WriteLine(kAtNowhere, 1, Lit("X"));
  WriteLine(kAtNowhere, 1, kEmpty);
  CloseTextFile(kAtNowhere, 1);
  EXPECT_EQ(Get("OUT.TXT"), "X\r\n\r\n");

  OpenTextFile(kAtNowhere, 1, T(Path("NEW.TXT")), Direction::kWrite);
  CloseTextFile(kAtNowhere, 1);
  EXPECT_EQ(Get("NEW.TXT"), "");
}

TEST_F(TextFileTest, NamesIgnoreTheCaseOfLetters) {
  Put("dobbs.bat", "1 2 3\r\n");
  OpenTextFile(kAtNowhere, 1, T(Path("DOBBS.BAT")), Direction::kRead);
  EXPECT_EQ(S(ReadLine(kAtNowhere, 1)), "1 2 3");
  CloseTextFile(kAtNowhere, 1);

  Put("dowc.bat", "old");
  OpenTextFile(kAtNowhere, 1, T(Path("DOWC.bat")), Direction::kWrite);
  WriteLine(kAtNowhere, 1, Lit("new"));
  CloseTextFile(kAtNowhere, 1);
  EXPECT_EQ(Get("dowc.bat"), "new\r\n");
  EXPECT_NE(access(Path("DOWC.BAT").c_str(), F_OK), 0);

  OpenTextFile(kAtNowhere, 1, T(Path("made.bat")), Direction::kWrite);
  CloseTextFile(kAtNowhere, 1);
  EXPECT_EQ(access(Path("MADE.BAT").c_str(), F_OK), 0) << "created upper-case";
}

// A longer name is refused whole: cut to 255 bytes, it would name this file.
TEST_F(TextFileTest, ANameOf255BytesIsTheLongest) {
  std::string name = Path("");
  name += std::string(255 - name.size(), 'L');
  std::ofstream(name) << "long\r\n";
  EXPECT_EXIT(OpenTextFile(kAtNowhere, 1, T(name + "X"), Direction::kRead),
              ExitedWithCode(64), "");
  OpenTextFile(kAtNowhere, 1, T(name), Direction::kRead);
  EXPECT_EQ(S(ReadLine(kAtNowhere, 1)), "long");
}

TEST_F(TextFileTest, OpenFailures) {
  Put("RO.BAT", "keep");
  chmod(Path("RO.BAT").c_str(), 0444);
  const struct {
    std::string name;
    Direction direction;
    int error;
  } cases[] = {
      {"", Direction::kRead, 64},
      {"*", Direction::kWrite, 64},
      {"A?.BAT", Direction::kWrite, 64},
      {Path("MISSING.BAT"), Direction::kRead, 53},
      {Path("NO/SUCH.BAT"), Direction::kRead, 76},
      {Path("NO/SUCH.BAT"), Direction::kWrite, 76},
      {Path("RO.BAT/X"), Direction::kWrite, 76},
      {Path("RO.BAT"), Direction::kWrite, 75},
      {dir_, Direction::kRead, 75},
      {"Q:\\DOWC.BAT", Direction::kWrite, 68},
      {"kybd:\\DOWC.BAT", Direction::kWrite, 54},
      {"COM1:\\DOWC.BAT", Direction::kWrite, 244},
      {"COM4:", Direction::kRead, 244},
      {"NULL:", Direction::kRead, 54},
      {"SCRN:", Direction::kRead, 54},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(OpenTextFile(kAtNowhere, 1, T(c.name), c.direction),
                ExitedWithCode(c.error), "")
        << c.name;
  }
  EXPECT_EQ(Get("RO.BAT"), "keep");
}

TEST_F(TextFileTest, ChannelRules) {
  EXPECT_EXIT(ReadLine(kAtNowhere, 1), ExitedWithCode(52), "");
  EXPECT_EXIT(WriteLine(kAtNowhere, 1, Lit("x")), ExitedWithCode(52), "");
  CloseTextFile(kAtNowhere, 7);  // not open: no failure

  OpenTextFile(kAtNowhere, 1, T(Path("W.TXT")), Direction::kWrite);
  EXPECT_EXIT(ReadLine(kAtNowhere, 1), ExitedWithCode(54), "");
  EXPECT_EXIT(OpenTextFile(kAtNowhere, 1, T(Path("X.TXT")), Direction::kWrite),
              ExitedWithCode(55), "");
  Put("R.TXT", "r\r\n");
  OpenTextFile(kAtNowhere, -3, T(Path("R.TXT")), Direction::kRead);
  EXPECT_EXIT(WriteLine(kAtNowhere, -3, Lit("x")), ExitedWithCode(54), "");
  EXPECT_EQ(S(ReadLine(kAtNowhere, -3)), "r");
  CloseAllTextFiles();
  EXPECT_EXIT(ReadLine(kAtNowhere, -3), ExitedWithCode(52), "");
}

TEST_F(TextFileTest, ReservedDevicesForWriting) {
  OpenTextFile(kAtNowhere, 1, Lit("NULL:\\DOWC.BAT"), Direction::kWrite);
  WriteLine(kAtNowhere, 1, Lit("discarded"));
  CloseTextFile(kAtNowhere, 1);

  // "CONS:" is standard output: a pipe whose reader has gone is a device
  // failure.
  EXPECT_EXIT(
      {
        int ends[2];
        if (pipe(ends) != 0) _exit(99);
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        signal(SIGPIPE, SIG_IGN);
        OpenTextFile(kAtNowhere, 1, Lit("CONS:"), Direction::kWrite);
        WriteLine(kAtNowhere, 1, Lit("x"));
      },
      ExitedWithCode(57), "");

  OpenTextFile(kAtNowhere, 1, Lit("lpt2:"), Direction::kWrite);
  EXPECT_EXIT(WriteLine(kAtNowhere, 1, kEmpty), ExitedWithCode(244), "");
  CloseTextFile(kAtNowhere, 1);
}

}  // namespace
