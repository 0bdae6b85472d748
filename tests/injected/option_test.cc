// The help and version words over each platform's conventions, as the core
// decides them: which spellings count, the line ends of the answer, and a
// failed write of it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "fake_platform.h"

namespace {

using fake::Call;
using fake::Result;
using fake::World;

// The first flag is set on the two platforms that answer the dash words in kCases. The other two
// are equal in each set, so swapping them would change no result here.
constexpr platform::Conventions kPosix{true, false, false};
constexpr platform::Conventions kDos{false, true, true};
constexpr platform::Conventions kWindows{true, true, true};

enum class Answer { kNone, kUsage, kVersion };

struct OptionCase {
  const char* tail;
  Answer posix, dos, windows;
};

// Spaces around the word don't count, but its case does, and a second word makes the tail an
// ordinary command line: " /? fdsw" gets no answer even on DOS.
const OptionCase kCases[] = {
    {" --help", Answer::kUsage, Answer::kNone, Answer::kUsage},
    {" -h", Answer::kUsage, Answer::kNone, Answer::kUsage},
    {" /?", Answer::kNone, Answer::kUsage, Answer::kUsage},
    {"   /?   ", Answer::kNone, Answer::kUsage, Answer::kUsage},
    {" --version", Answer::kVersion, Answer::kNone, Answer::kVersion},
    {" /? fdsw", Answer::kNone, Answer::kNone, Answer::kNone},
    {" --help x", Answer::kNone, Answer::kNone, Answer::kNone},
    {" /h", Answer::kNone, Answer::kNone, Answer::kNone},
    {" --HELP", Answer::kNone, Answer::kNone, Answer::kNone},
    {" -?", Answer::kNone, Answer::kNone, Answer::kNone},
};

World Tail(const char* tail, platform::Conventions conventions) {
  World w;
  w.tail = tail;
  w.conventions = conventions;
  return w;
}

// text with each LF made CR LF.
std::string Crlf(const std::string& text) {
  // Expects bare LF input: a text that already held CR LF would come out as CR CR LF.
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(Options, EachPlatformAnswersItsOwnSpellingsInItsLineEnds) {
  // The POSIX answer, with its bare LF ends, is the reference for the other platforms, so an empty
  // or wrong one must stop the test before the loop compares against it.
  std::string usage = fake::Run(Tail(" --help", kPosix)).out;
  ASSERT_EQ(usage.rfind("talmo " TALMO_RELEASE " - ", 0), 0u);
  for (const OptionCase& c : kCases) {
    for (auto [conventions, answer, name] :
         {std::make_tuple(kPosix, c.posix, "POSIX"), std::make_tuple(kDos, c.dos, "DOS"),
          std::make_tuple(kWindows, c.windows, "Windows")}) {
      SCOPED_TRACE(std::string(name) + ": '" + c.tail + "'");
      Result r = fake::Run(Tail(c.tail, conventions));
      if (answer == Answer::kNone) {
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.status, 0);  // a folder word and no mailer
        continue;
      }
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.screen, "");
      std::string want = answer == Answer::kUsage ? usage : "talmo " TALMO_RELEASE "\n";
      // For " /?" on DOS this is the POSIX usage text with each LF widened, so both the wording
      // and the line ends must match.
      EXPECT_EQ(r.out, conventions.crlf_output ? Crlf(want) : want);
    }
  }
}

TEST(Options, AFailedAnswerStopsWithItsNumberAtItsPlace) {
  struct {
    platform::Status status;
    bool short_write;
    int error;
  } const kFaults[] = {
      {platform::kNoCode, true, 57},  // standard output here is a device
      {platform::kAccessDenied, false, 75},
      {platform::kHardwareFailure + 2, false, 71},
  };
  for (const auto& f : kFaults) {
    SCOPED_TRACE(f.error);
    // The DOS set is needed with this spelling: under kPosix " /?" gets no answer, and the run
    // would stop for another reason.
    World w = Tail(" /?", kDos);
    w.fault.call = Call::kWrite;
    w.fault.nth = 1;
    w.fault.status = f.status;
    w.fault.short_write = f.short_write;
    Result r = fake::Run(w);
    // Shows that the stop came from the injected failure and not from a run that never reached its
    // first write.
    EXPECT_TRUE(r.fault_hit);
    EXPECT_EQ(r.status, f.error);
    EXPECT_EQ(r.screen, "\nError " + std::to_string(f.error) + " at pgm-ctr: 130");
  }
}

}  // namespace
