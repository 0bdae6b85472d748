// Every byte value in every word of the drop file's first line, over the
// in-memory platform: refused where it would change the batch line, text
// everywhere else, and never a touched launch batch after a refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected.h"
#include "fake_platform.h"
#include "tally.h"

namespace {

struct Profile {
  const char* id;
  int words;    // words kept
  int marker;   // the marker word
  std::vector<std::string> no_correction;
};

// What the run must give for this first line: the error and its place, or
// line 2 of the launch batch. The line ends at CR or 0x1A; its words are
// split at spaces; the rate and fourth words are refused when they hold a
// byte that changes a batch line.
struct Want {
  int error = 0;
  int site = 0;
  std::string bbs;
};

Want Expect(const Profile& p, const std::string& bytes) {
  std::string line = bytes.substr(0, bytes.find_first_of("\r\x1a"));
  if (line.empty() && bytes.find('\r') != 0) return {62, 220, ""};
  std::vector<std::string> words;
  bool in_word = false;
  for (char c : line) {
    if (c == ' ') {
      in_word = false;
      continue;
    }
    if (!in_word && static_cast<int>(words.size()) == p.words) break;
    if (!in_word) words.emplace_back();
    words.back() += c;
    in_word = true;
  }
  words.resize(6);
  const std::string& rate = words[1];
  const std::string& fourth = words[3];
  for (char c : rate) {
    if (support::Refused(static_cast<unsigned char>(c))) return {5, 300, ""};
  }
  for (char c : fourth) {
    if (support::Refused(static_cast<unsigned char>(c))) return {5, 310, ""};
  }
  bool corrected = true;
  for (const std::string& none : p.no_correction) {
    corrected = corrected && words[static_cast<size_t>(p.marker - 1)] != none;
  }
  return {0, 0, "WILDCAT /B " + rate + (corrected ? "MNP " : " ") + fourth + " /T"};
}

TEST(HostileBytes, EveryByteInEveryWordIsTextOrRefused) {
  const Profile profiles[] = {{"FDSW", 6, 6, {"/NONE"}}, {"IM", 6, 5, {"/", "/None"}}};
  const std::vector<std::string> words = {"1", "9600", "x", "2", "/None", "/NONE"};
  long runs = 0;
  for (const Profile& p : profiles) {
    for (size_t at = 0; at < words.size(); ++at) {
      for (int b = 0; b < 256; ++b) {
        std::vector<std::string> hostile = words;
        hostile[at].insert(1, 1, static_cast<char>(b));
        std::string bytes;
        for (const std::string& w : hostile) bytes += (bytes.empty() ? "" : " ") + w;
        bytes += "\r\nline two\r\n";
        SCOPED_TRACE(std::string(p.id) + ", byte " + std::to_string(b) + " in word " +
                     std::to_string(at + 1));
        fake::World world;
        world.tail = std::string(" C:\\WC ") + p.id + " 4";
        world.folders = {"C:\\WC"};
        world.files["DOBBS.BAT"].bytes = bytes;
        world.files["C:\\WC\\DOWC.BAT"].bytes = support::OldBatch();
        world.keep_trace = false;
        fake::Result r = fake::RunHere(world, RunTalmo);
        ++runs;
        Want want = Expect(p, bytes);
        ASSERT_EQ(r.status, want.error);
        if (want.error == 0) {
          EXPECT_EQ(r.files["C:\\WC\\DOWC.BAT"].bytes, support::LaunchBatch(want.bbs));
          continue;
        }
        std::string message = "Error " + std::to_string(want.error) + " at pgm-ctr: " +
                              std::to_string(want.site);
        EXPECT_EQ(r.screen.substr(r.screen.rfind('\n') + 1), message);
        EXPECT_EQ(r.files, world.files);
      }
    }
  }
  support::Tally("hostile", runs);
}

}  // namespace
