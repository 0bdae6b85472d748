// Successful runs: the example run, the four mailer profiles with their
// marker rules, the rate table, and names found whatever their case.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sandbox.h"

namespace e2e {
namespace {

using Words = std::vector<std::string>;

// Command words name the sandbox as "<dir>".
Words Expand(const Sandbox& box, Words words) {
  for (std::string& w : words) {
    size_t at = w.find("<dir>");
    if (at != std::string::npos) w.replace(at, 5, box.dir());
  }
  return words;
}

void ExpectQuietSuccess(const Outcome& run) {
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.terminal, "");
  EXPECT_EQ(run.out, "");
}

TEST(ExampleRun, WritesTheGoldenLaunchBatchAndNothingElse) {
  Sandbox box;
  box.Put("dobbs.bat", "1 16800 x 2 y /ARQ\r\n");
  box.MakeFolder("WC");
  ExpectQuietSuccess(box.Run({box.Path("wc"), "fdsw", "3", "2"}));
  EXPECT_EQ(box.List("WC"), Words{"DOWC2.BAT"});
  EXPECT_EQ(box.Get("WC/DOWC2.BAT"), ExampleBatch());
  EXPECT_EQ(box.List(), (Words{"WC", "dobbs.bat"}));
}

struct ProfileCase {
  const char* what;
  Words words;             // command words
  const char* drop_name;   // drop file written into the run folder
  const char* drop;        // its contents
  const char* batch_name;  // the launch batch expected in the run folder
  const char* line2;
};

// Every case also holds a decoy "dobbs3.bat", so a profile that reads the
// wrong drop file writes the wrong line.
const ProfileCase kProfiles[] = {
    {"IM /None", {"<dir>", "IM"}, "dobbs.bat", "1 9600 x 2 /None y\r\n",
     "DOWC.BAT", "WILDCAT /B 9600 2 /T"},
    {"IM /", {"<dir>", "im"}, "dobbs.bat", "1 9600 x 2 / y\r\n", "DOWC.BAT",
     "WILDCAT /B 9600 2 /T"},
    {"IM marker case matters", {"<dir>", "IM"}, "dobbs.bat",
     "1 9600 x 2 /NONE y\r\n", "DOWC.BAT", "WILDCAT /B 9600MNP 2 /T"},
    {"IM ignores word 6", {"<dir>", "IM"}, "dobbs.bat", "1 9600 x 2 /ARQ /None\r\n",
     "DOWC.BAT", "WILDCAT /B 9600MNP 2 /T"},
    {"FDNC four words", {"<dir>", "FDNC"}, "dobbs.bat", "1 14400 x 2\r\n",
     "DOWC.BAT", "WILDCAT /B 14400 2 /T"},
    {"FDNC five words", {"<dir>", "fdnc"}, "dobbs.bat", "1 14400 x 2 /ARQ\r\n",
     "DOWC.BAT", "WILDCAT /B 14400MNP 2 /T"},
    {"FDNC any fifth word", {"<dir>", "FDNC"}, "dobbs.bat", "1 14400 x 2 /NONE\r\n",
     "DOWC.BAT", "WILDCAT /B 14400MNP 2 /T"},
    {"FDSW /NONE", {"<dir>", "FDSW"}, "dobbs.bat", "1 2400 x 2 y /NONE\r\n",
     "DOWC.BAT", "WILDCAT /B 2400 2 /T"},
    {"FDSW /None", {"<dir>", "FdSw"}, "dobbs.bat", "1 2400 x 2 y /None\r\n",
     "DOWC.BAT", "WILDCAT /B 2400MNP 2 /T"},
    {"FDSW five words", {"<dir>", "fdsw"}, "dobbs.bat", "1 2400 x 2 /NONE\r\n",
     "DOWC.BAT", "WILDCAT /B 2400MNP 2 /T"},
    {"FDSW node names only the batch", {"<dir>", "FDSW", "4", "3"}, "dobbs.bat",
     "1 2400 x 2 y /NONE\r\n", "DOWC3.BAT", "WILDCAT /B 2400 2 /T"},
    {"FDML node 3", {"<dir>", "FDML", "4", "3"}, "dobbs3.bat",
     "1 9600 x 1 y /NONE\r\n", "DOWC3.BAT", "WILDCAT /B 9600 1 /T"},
    {"FDML no node", {"<dir>", "fdml"}, "dobbs.bat", "1 9600 x 1 y /ARQ\r\n",
     "DOWC.BAT", "WILDCAT /B 9600MNP 1 /T"},
    {"words past the fourth ignored", {"<dir>", "FDNC", "3", "2", "more", "words"},
     "dobbs.bat", "1 16800 x 2\r\n", "DOWC2.BAT", "WILDCAT /B 19200 2 /T"},
    {"runs of spaces", {"  <dir>", "", "FDSW", "", "4"}, "dobbs.bat",
     "  1   2400  x 7  y   /NONE  \r\n", "DOWC.BAT", "WILDCAT /B 2400 7 /T"},
    {"only the first line", {"<dir>", "FDSW"}, "dobbs.bat",
     "1 2400 x 2 y /NONE\r\n1 9600 x 5 y /ARQ\r\n", "DOWC.BAT",
     "WILDCAT /B 2400 2 /T"},
    {"LF alone is no line end", {"<dir>", "FDSW"}, "dobbs.bat",
     "1 2400 x 2 y /NONE\n1 9600\r\n", "DOWC.BAT", "WILDCAT /B 2400MNP 2 /T"},
    {"first line ends at 0x1A", {"<dir>", "FDNC"}, "dobbs.bat",
     "1 2400 x 2\x1A /ARQ\r\n", "DOWC.BAT", "WILDCAT /B 2400 2 /T"},
    {"empty first line", {"<dir>", "FDNC"}, "dobbs.bat", "\r\n1 2400 x 2\r\n",
     "DOWC.BAT", "WILDCAT /B   /T"},
};

TEST(Profiles, EachMailerReadsItsDropFileAndAppliesItsMarkerRule) {
  for (const ProfileCase& c : kProfiles) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    if (std::string(c.drop_name) != "dobbs3.bat") {
      box.Put("dobbs3.bat", "1 300 x 9 y /ARQ\r\n");
    }
    box.Put(c.drop_name, c.drop);
    ExpectQuietSuccess(box.Run(Expand(box, c.words)));
    ASSERT_TRUE(box.Has(c.batch_name));
    EXPECT_EQ(box.Get(c.batch_name), LaunchBatch(c.line2));
  }
}

struct RateCase {
  const char* mode;  // nullptr: no rate-mode word at all
  const char* rate;
  const char* written;
};

const RateCase kRates[] = {
    {"3", "7200", "9600"},      {"3", "12000", "14400"},
    {"3", "16800", "19200"},    {"3", "19200", "19200"},
    {"3", "21600", "38400"},    {"3", "28800", "38400"},
    {"3", "38400", "38400"},    {"3", "2400", "2400"},
    {"3", "9600", "9600"},      {"3", "07200", "07200"},
    {"3", "19200.5", "38400"},  {"3", "28800bps", "38400"},
    {"3", "2.88E4", "38400"},   {"3", "&H4B01", "38400"},
    {"3", "/ARQ", "/ARQ"},      {"4", "7200", "7200"},
    {"4", "16800", "16800"},    {"4", "28800", "28800"},
    {nullptr, "28800", "28800"}, {"03", "12000", "12000"},
    {"3.0", "28800", "28800"},
};

TEST(Rates, ModeThreeRaisesTheRateAndOtherModesKeepIt) {
  for (const RateCase& c : kRates) {
    SCOPED_TRACE(std::string("mode ") + (c.mode ? c.mode : "(none)") +
                 ", rate " + c.rate);
    Sandbox box;
    box.Put("dobbs.bat", std::string("1 ") + c.rate + " x 2\r\n");
    Words words{box.dir(), "FDNC"};
    if (c.mode != nullptr) words.push_back(c.mode);
    ExpectQuietSuccess(box.Run(words));
    EXPECT_EQ(box.Get("DOWC.BAT"),
              LaunchBatch(std::string("WILDCAT /B ") + c.written + " 2 /T"));
  }
}

TEST(Names, DropFileIsFoundWhateverItsCase) {
  for (const char* name : {"DOBBS.BAT", "Dobbs.Bat"}) {
    SCOPED_TRACE(name);
    Sandbox box;
    box.Put(name, "1 9600 x 2 y /NONE\r\n");
    ExpectQuietSuccess(box.Run({box.dir(), "FDSW"}));
    EXPECT_EQ(box.Get("DOWC.BAT"), LaunchBatch("WILDCAT /B 9600 2 /T"));
  }
}

TEST(Names, AnExistingLaunchBatchIsReplacedUnderItsOwnName) {
  Sandbox box;
  box.Put("dobbs.bat", "1 16800 x 2 y /ARQ\r\n");
  box.MakeFolder("Wc");
  box.Put("Wc/dowc2.bat", std::string(500, 'z') + "\x1A");
  ExpectQuietSuccess(box.Run({box.Path("WC"), "FDSW", "3", "2"}));
  EXPECT_EQ(box.List("Wc"), Words{"dowc2.bat"});
  EXPECT_EQ(box.Get("Wc/dowc2.bat"), ExampleBatch());
}

// Where several entries match but for case, in a folder too large to list
// in one read, the smallest by its bytes is taken, for a folder on the way
// and for the launch batch alike; the others stay as they were.
TEST(Names, OfSeveralThatMatchButForCaseTheSmallestIsTaken) {
  Sandbox box;
  box.Put("dobbs.bat", "1 16800 x 2 y /ARQ\r\n");
  Words names;
  for (const char* folder : {"wC", "Wc"}) {
    box.MakeFolder(folder);
    for (int i = 0; i < 300; ++i) {
      std::string decoy = "dowc2-" + std::to_string(i) + std::string(40, 'x');
      box.Put(std::string(folder) + "/" + decoy, "");
      if (folder[0] == 'W') names.push_back(decoy);
    }
    box.Put(std::string(folder) + "/dowc2.BAT", OldBatch());
    box.Put(std::string(folder) + "/DOWC2.bat", OldBatch());
  }
  ExpectQuietSuccess(box.Run({box.Path("WC"), "FDSW", "3", "2"}));
  EXPECT_EQ(box.Get("Wc/DOWC2.bat"), ExampleBatch());
  EXPECT_EQ(box.Get("Wc/dowc2.BAT"), OldBatch());
  EXPECT_EQ(box.Get("wC/DOWC2.bat"), OldBatch());
  names.push_back("DOWC2.bat");
  names.push_back("dowc2.BAT");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(box.List("Wc"), names);
}

TEST(Names, ANewLaunchBatchIsCreatedUpperCase) {
  Sandbox box;
  box.Put("dobbsb.bat", "1 9600 x 1 y /NONE\r\n");
  ExpectQuietSuccess(box.Run({box.dir() + "\\", "FDML", "4", "b"}));
  EXPECT_EQ(box.List(), (Words{"DOWCB.BAT", "dobbsb.bat"}));
}

}  // namespace
}  // namespace e2e
