// Fuzz target: a whole TALMO run from any command words and drop-file bytes,
// with any one platform call failing. Either the launch batch is six CR LF
// lines whose second is a safe "WILDCAT /B " line, or a lone option word
// had its text on standard output and no file changed, or the run stopped
// with a documented status, leaving an old launch batch unchanged or emptied.
#include <stddef.h>
#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "expected.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "text/stop.h"

namespace {

const std::set<int> kStatuses = {0,  1,  5,  7,  15, 27, 51, 52, 53, 54, 55, 57,
                                 61, 62, 64, 67, 68, 70, 71, 72, 74, 75, 76, 130,
                                 241, 244};
// Every place a stop can name, by its name in stop.h.
const Site kSites[] = {kAtCommandTail,  kAtMailerId,     kAtHelp,         kAtDropFileName,
                       kAtDropFileOpen, kAtDropFileRead, kAtDropFileClose, kAtRateWord,
                       kAtFourthWord,   kAtBbsCommand,   kAtBatchName,    kAtBatchOpen,
                       kAtBatchLine1,   kAtBatchLine2,   kAtBatchLine3,   kAtBatchLine4,
                       kAtBatchLine5,   kAtBatchLine6,   kAtBatchClose,   kAtBatchReadBack};

std::vector<std::string> Words(const std::string& tail) {
  std::vector<std::string> words;
  bool in_word = false;
  for (char c : tail) {
    if (c == ' ') {
      in_word = false;
    } else {
      if (!in_word) words.emplace_back();
      words.back() += c;
      in_word = true;
    }
  }
  words.resize(4);
  return words;
}

// Whether bytes are the six lines of a launch batch with a safe line 2.
bool WholeBatch(const std::string& bytes) {
  // The expected launch batch, cut where the two words of line 2 go.
  static const std::string six = support::LaunchBatch("WILDCAT /B \x01 /T");
  static const std::string head = six.substr(0, six.find('\x01'));
  static const std::string tail = six.substr(head.size() + 1);
  if (bytes.size() < head.size() + tail.size()) return false;
  if (bytes.compare(0, head.size(), head) != 0) return false;
  if (bytes.compare(bytes.size() - tail.size(), tail.size(), tail) != 0) return false;
  for (size_t i = head.size(); i < bytes.size() - tail.size(); ++i) {
    if (support::Refused(static_cast<unsigned char>(bytes[i]))) return false;
  }
  return true;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Input: options (bit 0: an old launch batch; bit 1: the break key pressed;
// bit 2: the drop file is a character device; bits 3-5: short reads; bit 6:
// writes are read back, as on DOS), the call that fails, which of its kind,
// the failure (0-63 a DOS code, 64-79 a hardware failure, 80-95 a short
// write, 96-99 a lost write, above: none), the length of the command tail,
// the tail, then the drop file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size < 5u + data[4]) return 0;
  static const unsigned kPieces[] = {0, 1, 2, 5, 64, 127, 128, 300};
  unsigned options = data[0];
  fake::World world;
  world.keep_trace = false;
  world.tail = " " + std::string(reinterpret_cast<const char*>(data + 5), data[4]);
  std::string drop(reinterpret_cast<const char*>(data + 5 + data[4]), size - 5 - data[4]);
  world.folders = {"C:\\WC"};
  world.break_pressed = (options & 2) != 0;
  world.read_piece = kPieces[(options >> 3) & 7];
  world.read_back = (options & 64) != 0;
  // A lost write is found only where writes are read back; elsewhere the
  // platform reports a full disk itself.
  unsigned faults = world.read_back ? 100 : 96;
  if (data[1] % 12 < static_cast<int>(fake::Call::kCount) && data[3] < faults) {
    world.fault.call = static_cast<fake::Call>(data[1] % 12);
    world.fault.nth = 1 + data[2] % 16;
    world.fault.sticky = (data[2] & 16) != 0;
    if (data[3] < 64) {
      world.fault.status = data[3];
    } else if (data[3] < 80) {
      world.fault.status = platform::kHardwareFailure + (data[3] - 64);
    } else if (data[3] < 96) {
      world.fault.short_write = true;
      world.fault.short_by = data[3] - 79u;
    } else {
      world.fault.lost_write = true;
    }
  }

  std::vector<std::string> words = Words(world.tail);
  // A lone option word asks for the usage or version text, on standard
  // output, instead of a launch batch (the fake platform's are POSIX's).
  bool answer = words[1].empty() &&
                std::set<std::string>{"--help", "-h", "--version"}.count(words[0]) > 0;
  fake::File drop_file{drop, (options & 4) != 0, false};
  world.files["DOBBS.BAT"] = drop_file;
  std::string node_drop = fake::Key("dobbs" + words[3] + ".bat");
  world.files[node_drop] = drop_file;
  std::string batch = fake::Key(words[0] + "\\DOWC" + words[3] + ".BAT");
  bool device = batch.size() >= 5 &&
                std::set<std::string>{"NULL:", "SCRN:", "CONS:", "KYBD:", "LPT1:",
                                      "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:",
                                      "COM4:"}.count(batch.substr(0, 5)) > 0;
  if ((options & 1) && !device) world.files[batch] = fake::File{support::OldBatch(), false, false};
  // Bytes lost on their way to a device ("CONS:") are never read back.
  if (world.fault.lost_write && device) world.fault = fake::Fault{};
  auto old = world.files.find(batch);
  bool had_old = old != world.files.end();
  std::string old_bytes = had_old ? old->second.bytes : "";

  fake::Result r = fake::RunHere(world, RunTalmo);

  CHECK(kStatuses.count(r.status) > 0);
  CHECK(r.open_handles == 0);
  // Only the first line of the drop file is read, one piece ahead at most;
  // a read-back reads the launch batch, which is at most 256 bytes longer.
  size_t first_line = drop.find_first_of("\r\x1a");
  size_t drop_read = (first_line == std::string::npos ? drop.size() : first_line) + 2 + 128;
  CHECK(r.most_read <= drop_read + (world.read_back ? drop_read + 256 : 0));
  // No file but the launch batch is ever changed, made or removed.
  for (const auto& [name, file] : world.files) {
    if (name != batch) CHECK(r.files.count(name) && r.files.at(name) == file);
  }
  for (const auto& entry : r.files) CHECK(entry.first == batch || world.files.count(entry.first));
  auto now = r.files.find(batch);
  bool has = now != r.files.end();

  if (r.status == 0 && answer) {
    CHECK(!r.out.empty() && r.files == world.files);
    return 0;
  }
  if (r.status == 0) {
    if (batch.compare(0, 5, "CONS:") == 0) CHECK(WholeBatch(r.out));
    if (!device) CHECK(has && WholeBatch(now->second.bytes));
    return 0;
  }
  CHECK(r.out.empty() || answer || batch.compare(0, 5, "CONS:") == 0);
  if (r.status == 1 || r.status == 130) {
    CHECK(r.files == world.files);
    CHECK(EndsWith(r.screen, "No valid mailer specified") == (r.status == 1));
    return 0;
  }
  // A stop: its message, and the launch batch as it was, or emptied, or
  // (when only its close failed) whole.
  bool known = false;
  for (Site site : kSites) {
    known = known || EndsWith(r.screen, "Error " + std::to_string(r.status) +
                                            " at pgm-ctr: " + std::to_string(site));
  }
  CHECK(known);
  if (!device) {
    CHECK(!has || now->second.bytes.empty() || WholeBatch(now->second.bytes) ||
          (had_old && now->second.bytes == old_bytes));
  }
  // With no fault, nothing can fail once the launch batch is open.
  if (!r.fault_hit) CHECK(has == had_old && (!has || now->second.bytes == old_bytes));
  return 0;
}
