// Every platform call of a run made to fail, one at a time, with every
// platform failure: the stop's number and place, the exit status, and what
// the run leaves on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected.h"
#include "fake_platform.h"
#include "tally.h"

namespace {

using fake::Call;
using fake::CallRecord;
using fake::Fault;
using fake::Result;
using fake::World;

// The error number of each DOS extended error code 0 to 33; above them
// 39 (disk full) gives 61 and the others 75. Written out here from the
// error table, not taken from the code.
const int kNumberOfCode[34] = {51, 75, 53, 76, 67, 75, 51, 241, 7,  241, 241, 51,
                               51, 51, 68, 68, 75, 74, 53, 70, 68, 71,  51,  72,
                               51, 72, 72, 72, 27, 72, 72, 57, 70, 70};

int NumberOf(platform::Status status, bool early_codes) {
  if (status >= platform::kHardwareFailure) {
    int c = (status - platform::kHardwareFailure) & 15;
    return c >= 13 ? 51 : kNumberOfCode[19 + c];
  }
  if (early_codes && status >= 19) return 70;
  if (status == 39) return 61;
  return status < 34 ? kNumberOfCode[status] : 75;
}

// Every row of the error table and past it, and the sixteen hardware codes.
std::vector<platform::Status> AllStatuses() {
  std::vector<platform::Status> all;
  for (int code = 0; code <= 40; ++code) all.push_back(code);
  all.push_back(128);
  all.push_back(255);
  for (int c = 0; c < 16; ++c) all.push_back(platform::kHardwareFailure + c);
  return all;
}

// A handful of codes that reach each row kind of the error table.
std::vector<platform::Status> SomeStatuses() {
  return {0, 2, 3, 5, 8, 19, 31, 40, platform::kHardwareFailure + 2,
          platform::kHardwareFailure + 13};
}

struct Scenario {
  const char* what;
  World world;
  std::string batch;    // key of the launch batch, or "<stdout>" for "CONS:"
  std::string bbs;      // line 2 of the launch batch
  bool device_drop;     // the drop file is a character device
  std::vector<platform::Status> statuses;  // the failures tried at each call
};

World Drop(const std::string& tail, const std::string& name,
           const std::string& bytes, bool device = false) {
  World w;
  w.tail = tail;
  w.folders = {"C:\\WC"};
  w.files[name] = fake::File{bytes, device, false};
  return w;
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> all;
  all.push_back({"FDSW, new launch batch",
                 Drop(" C:\\WC FDSW 3 2", "DOBBS.BAT",
                      "1 16800 x 2 y /ARQ\r\nsecond line\r\n"),
                 "C:\\WC\\DOWC2.BAT", "WILDCAT /B 19200MNP 2 /T", false,
                 AllStatuses()});
  Scenario existing = all.back();
  existing.what = "FDSW, launch batch already there";
  existing.world.files["C:\\WC\\DOWC2.BAT"].bytes = std::string(300, 'o') + "\r\n";
  existing.statuses = SomeStatuses();
  all.push_back(existing);
  all.push_back({"FDNC, first line of 300 bytes to the end of the file",
                 Drop(" C:\\WC fdnc", "DOBBS.BAT",
                      "1 9600 x 2 " + std::string(289, 'z')),
                 "C:\\WC\\DOWC.BAT", "WILDCAT /B 9600MNP 2 /T", false,
                 SomeStatuses()});
  all.push_back({"IM, drop file on a character device",
                 Drop(" C:\\WC IM 3", "DOBBS.BAT", "1 2400 x 1 /None y\r\nmore", true),
                 "C:\\WC\\DOWC.BAT", "WILDCAT /B 2400 1 /T", true,
                 {5, 30, platform::kHardwareFailure + 10}});
  all.push_back({"FDML, launch batch to CONS:",
                 Drop(" CONS: FDML 4 7", "DOBBS7.BAT", "1 7200 x 3 y /NONE\r\n"),
                 "<stdout>", "WILDCAT /B 7200 3 /T", false,
                 {0, 31, platform::kHardwareFailure}});
  Scenario dos = existing;
  dos.what = "FDSW, launch batch already there, read back as on DOS";
  dos.world.read_back = true;
  all.push_back(dos);
  return all;
}

enum class Phase { kRead, kBatchOpen, kBatchWrite, kBatchClose, kReadBack };

struct Expected {
  Phase phase;
  int site;
};

// Where the clean run's call `at` stands in the run, from the file it works
// on and how many calls of its kind came before it on that file.
Expected Locate(const Scenario& s, const std::vector<CallRecord>& trace,
                size_t at) {
  const CallRecord& call = trace[at];
  int same = 0;  // earlier calls of this kind on this file
  bool closed = false;  // the launch batch was written and closed before
  for (size_t i = 0; i < at; ++i) {
    if (trace[i].call == call.call && trace[i].name == call.name) ++same;
    closed = closed || (trace[i].call == Call::kClose && trace[i].name == s.batch);
  }
  if (closed) return {Phase::kReadBack, 440};
  if (call.name != s.batch) {
    switch (call.call) {
      case Call::kClose: return {Phase::kRead, 230};
      case Call::kSeek: return {Phase::kRead, same == 0 ? 210 : 220};
      case Call::kRead:
        return {Phase::kRead, same == 0 && !s.device_drop ? 210 : 220};
      default: return {Phase::kRead, 210};
    }
  }
  switch (call.call) {
    case Call::kWrite: {
      // A disk file takes a line's text and its CR LF in two writes; the
      // "CONS:" device takes one byte per write.
      std::string lines = support::LaunchBatch(s.bbs);
      int line = 0;
      if (s.batch != "<stdout>") {
        line = same / 2;
      } else {
        for (int i = 0; i < same; ++i) line += lines[static_cast<size_t>(i)] == '\n';
      }
      return {Phase::kBatchWrite, 421 + line};
    }
    case Call::kTruncate:
      return same == 0 ? Expected{Phase::kBatchOpen, 410}
                       : Expected{Phase::kBatchClose, 430};
    case Call::kClose: return {Phase::kBatchClose, 430};
    default: return {Phase::kBatchOpen, 410};
  }
}

std::string StopScreen(int error, int site) {
  return "\nError " + std::to_string(error) + " at pgm-ctr: " + std::to_string(site);
}

// Checks one run with a fault against what the clean run tells.
void Check(const Scenario& s, const Result& r, const Expected& e, int error) {
  ASSERT_EQ(r.signal, 0);
  ASSERT_TRUE(r.fault_hit);
  EXPECT_EQ(r.open_handles, 0);  // every handle closed, whatever failed
  const fake::Files& before = s.world.files;
  bool on_disk = s.batch != "<stdout>";
  std::string full = support::LaunchBatch(s.bbs);
  if (error == 0) {  // the fault changed nothing that matters
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen, "");
    EXPECT_EQ(on_disk ? r.files.at(s.batch).bytes : r.out, full);
    return;
  }
  EXPECT_EQ(r.status, error);
  EXPECT_EQ(r.screen, StopScreen(error, e.site));
  for (const auto& [name, file] : before) {
    if (name != s.batch) {
      EXPECT_EQ(r.files.at(name), file) << name;
    }
  }
  auto old = before.find(s.batch);
  auto now = r.files.find(s.batch);
  switch (e.phase) {
    case Phase::kRead:
      // A failed read never touches the launch batch.
      for (const CallRecord& c : r.trace) EXPECT_NE(c.name, s.batch);
      EXPECT_EQ(r.files, before);
      break;
    case Phase::kBatchOpen:
      // Unchanged; or, where there was none, at most an empty new file.
      if (old != before.end()) {
        ASSERT_NE(now, r.files.end());
        EXPECT_EQ(now->second, old->second);
      } else if (now != r.files.end()) {
        EXPECT_EQ(now->second.bytes, "");
      }
      break;
    case Phase::kBatchWrite:
      if (!on_disk) break;  // a device keeps what it was sent
      ASSERT_NE(now, r.files.end());
      EXPECT_EQ(now->second.bytes, "");  // never a partial launch batch
      break;
    case Phase::kBatchClose:
    case Phase::kReadBack:  // what was read back matched, as far as it went
      if (on_disk) {
        ASSERT_NE(now, r.files.end());
      }
      EXPECT_EQ(on_disk ? now->second.bytes : r.out, full);
      break;
  }
}

// Runs the scenario once cleanly, then once per call of the clean run and
// per fault; returns how many faulty runs it made.
long FailEveryCall(const Scenario& s, bool early_codes) {
  World clean = s.world;
  clean.early_codes = early_codes;
  Result base = fake::Run(clean);
  EXPECT_EQ(base.status, 0) << base.screen;
  EXPECT_EQ(s.batch == "<stdout>" ? base.out : base.files[s.batch].bytes,
            support::LaunchBatch(s.bbs));
  // Only where the platform asks for it is the written batch read back.
  bool read_back = false;
  for (const CallRecord& c : base.trace) {
    read_back = read_back || (c.call == Call::kRead && c.name == s.batch);
  }
  EXPECT_EQ(read_back, clean.read_back);
  long runs = 0;
  int counts[static_cast<int>(Call::kCount)] = {};
  for (size_t at = 0; at < base.trace.size(); ++at) {
    const CallRecord& call = base.trace[at];
    int nth = ++counts[static_cast<int>(call.call)];
    Expected e = Locate(s, base.trace, at);
    std::vector<Fault> faults;
    for (platform::Status status : s.statuses) {
      Fault f;
      f.call = call.call;
      f.nth = nth;
      f.status = status;
      faults.push_back(f);
    }
    Fault sticky = faults.back();  // the same failure from here on
    sticky.sticky = true;
    faults.push_back(sticky);
    if (call.call == Call::kWrite) {
      for (unsigned by : {1u, 2u, 1000u}) {
        Fault f;
        f.call = call.call;
        f.nth = nth;
        f.short_write = true;
        f.short_by = by;
        faults.push_back(f);
      }
    }
    // A write reported done that left NUL bytes, this one or all from it
    // on: where writes are read back, the difference is a disk full.
    if (call.call == Call::kWrite && clean.read_back) {
      for (bool sticky_loss : {false, true}) {
        Fault f;
        f.call = call.call;
        f.nth = nth;
        f.lost_write = true;
        f.sticky = sticky_loss;
        faults.push_back(f);
      }
    }
    for (const Fault& f : faults) {
      World w = clean;
      w.fault = f;
      int error = f.short_write ? (s.batch == "<stdout>" ? 57 : 61)
                  : f.lost_write ? 61
                                 : NumberOf(f.status, early_codes);
      // "File not found" from opening the launch batch is the way to
      // creating it: the run goes on.
      if (call.call == Call::kOpen && e.phase == Phase::kBatchOpen &&
          f.status == platform::kFileNotFound) {
        error = 0;
      }
      SCOPED_TRACE(std::string(s.what) + ": " + fake::NameOf(f.call) + " #" +
                   std::to_string(f.nth) + " of " + call.name +
                   (f.short_write ? " short by " + std::to_string(f.short_by)
                    : f.lost_write ? std::string(" lost")
                                   : " status " + std::to_string(f.status)) +
                   (f.sticky ? ", sticky" : ""));
      // A lost write is found by the read-back, which empties the batch.
      Check(s, fake::Run(w), f.lost_write ? Expected{Phase::kBatchWrite, 440} : e,
            error);
      ++runs;
      if (::testing::Test::HasFailure()) return runs;
    }
  }
  return runs;
}

class EveryCall : public ::testing::TestWithParam<size_t> {};

TEST_P(EveryCall, FailsWithEachPlatformStatusAndStopsCleanly) {
  support::Tally("faults", FailEveryCall(Scenarios()[GetParam()], false));
}

std::string ScenarioName(const ::testing::TestParamInfo<size_t>& info) {
  static const char* const kNames[] = {"NewBatch",       "OldBatch",
                                       "LongLine",       "DeviceDropFile",
                                       "ConsDevice",     "ReadBackOnDos"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EveryCall,
                         ::testing::Range<size_t>(0, Scenarios().size()),
                         ScenarioName);

// Where writes are read back, a device never is: "SCRN:" and "NULL:", or a
// launch batch name that the platform opens as a character device.
TEST(ReadBack, NeverReadsADevice) {
  struct {
    const char* dir;
    bool device_file;  // DOWC2.BAT in it is a character device
  } const kCases[] = {{"SCRN:", false}, {"NULL:", false}, {"C:\\WC", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dir);
    World w = Drop(std::string(" ") + c.dir + " FDSW 3 2", "DOBBS.BAT",
                   "1 16800 x 2 y /ARQ\r\n");
    w.read_back = true;
    if (c.device_file) w.files["C:\\WC\\DOWC2.BAT"] = fake::File{"", true, false};
    Result r = fake::Run(w);
    EXPECT_EQ(r.status, 0) << r.screen;
    for (const CallRecord& call : r.trace) {
      EXPECT_FALSE(call.call == Call::kRead && call.name != "DOBBS.BAT") << call.name;
    }
  }
}

// The read-back compares what each read gives, however little: a lost
// write anywhere in the batch is found, and a whole batch passes. It reads
// the batch in one read where the free text space holds it, and in pieces
// of its own where the run has used the text space up.
TEST(ReadBack, FindsALostWriteWhateverThePiecesRead) {
  World least = Drop(" C:\\WC FDSW 3 2", "DOBBS.BAT", "1 16800 x 2 y /ARQ\r\n");
  least.read_back = true;
  for (least.text_space = 0; fake::Run(least).status != 0;) {
    ++least.text_space;
  }
  for (unsigned long space : {least.text_space, World{}.text_space}) {
    for (unsigned piece : {0u, 1u, 7u, 128u}) {  // 0: reads give all asked
      for (int lost : {0, 1, 4, 12}) {  // the write that is lost; 0 for none
        SCOPED_TRACE("text space " + std::to_string(space) + ", reads of " +
                     std::to_string(piece) + ", write " +
                     std::to_string(lost) + " lost");
        World w = least;
        w.text_space = space;
        w.read_piece = piece;
        if (lost != 0) {
          w.fault.call = Call::kWrite;
          w.fault.nth = lost;
          w.fault.lost_write = true;
        }
        Result r = fake::Run(w);
        EXPECT_EQ(r.status, lost != 0 ? 61 : 0);
        EXPECT_EQ(r.screen, lost != 0 ? StopScreen(61, 440) : "");
        EXPECT_EQ(r.files["C:\\WC\\DOWC2.BAT"].bytes,
                  lost != 0 ? "" : support::LaunchBatch("WILDCAT /B 19200MNP 2 /T"));
      }
    }
  }
}

TEST(FaultInjection, EarlyDosReadsEveryLaterCodeAsASharingFailure) {
  Scenario s = Scenarios()[0];
  s.statuses = {0, 2, 3, 5, 18, 19, 21, 31, 34, 255,
                platform::kHardwareFailure + 2};
  long runs = FailEveryCall(s, true);
  support::Tally("faults", runs);
}

// Every size of text space from none to enough: the run either writes the
// whole launch batch or stops with 7 at one of the places that make text,
// before the launch batch is touched.
TEST(FaultInjection, TextSpaceUsedUpStopsWithSevenAndWritesNothing) {
  World w = Drop(" C:\\WC FDML 3 12", "DOBBS12.BAT", "1 21600 x 4 y /ARQ\r\n");
  w.files["C:\\WC\\DOWC12.BAT"].bytes = "old\r\n";
  const std::string full = support::LaunchBatch("WILDCAT /B 38400MNP 4 /T");
  const std::vector<int> sites = {100, 110, 200, 220, 320, 400};
  long runs = 0;
  bool written = false;
  for (unsigned long size = 0; !written && size < 4096; ++size) {
    SCOPED_TRACE("text space of " + std::to_string(size) + " bytes");
    w.text_space = size;
    Result r = fake::Run(w);
    ++runs;
    ASSERT_EQ(r.signal, 0);
    if (r.status == 0) {
      EXPECT_EQ(r.files["C:\\WC\\DOWC12.BAT"].bytes, full);
      written = true;
      continue;
    }
    ASSERT_EQ(r.status, 7);
    bool known = false;
    for (int site : sites) known = known || r.screen == StopScreen(7, site);
    EXPECT_TRUE(known) << r.screen;
    EXPECT_EQ(r.files, w.files);
  }
  EXPECT_TRUE(written);
  support::Tally("faults", runs);
}

}  // namespace
