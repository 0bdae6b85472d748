// Fuzz target: ReadLine over any file bytes, on a disk file or a character
// device, with reads that may come back short. The lines and the stop agree
// with a plain model of the line rules, and reading stays one piece ahead.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "fuzz_check.h"
#include "text/textfile.h"

namespace {

constexpr unsigned kLongest = 32750;
std::vector<std::string> g_lines;

void ReadAll() {
  OpenTextFile(kAtDropFileOpen, 1, Lit("dobbs.bat"), Direction::kRead);
  for (;;) {
    Text line = ReadLine(kAtDropFileRead, 1);
    g_lines.emplace_back(line.bytes, line.len);
    ResetTextSpace();  // keep only the copy, so any number of lines fit
  }
}

struct Model {
  std::vector<std::string> lines;
  int stop = 0;         // 62 or 15
  size_t consumed = 0;  // bytes up to the stop
};

// A line ends at CR (taking one LF right after it), at 0x1A (left unread)
// or at the end; nothing before 0x1A or the end is 62; more than 32,750
// bytes is 15.
Model Lines(const std::string& bytes) {
  Model m;
  size_t at = 0;
  for (;;) {
    std::string line;
    while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\x1a') {
      line += bytes[at++];
      if (line.size() > kLongest) {
        m.stop = 15;
        m.consumed = at;
        return m;
      }
    }
    if (at < bytes.size() && bytes[at] == '\r') {
      ++at;
      if (at < bytes.size() && bytes[at] == '\n') ++at;
    } else if (line.empty()) {
      m.stop = 62;
      m.consumed = at;
      return m;
    }
    m.lines.push_back(line);
  }
}

}  // namespace

// Input: one byte of options (bit 0: a character device; bits 1-3: the
// size of short reads; bit 4: 32,740 to 32,771 bytes of "x" in front, to
// reach the longest line), then the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const unsigned kPieces[] = {0, 1, 2, 3, 7, 64, 127, 200};
  unsigned options = data[0];
  std::string bytes;
  if (options & 16) bytes.assign(32740 + (options >> 5) * 4 + (size & 3), 'x');
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);

  fake::World world;
  world.keep_trace = false;
  world.files["DOBBS.BAT"] = fake::File{bytes, (options & 1) != 0, false};
  world.read_piece = kPieces[(options >> 1) & 7];
  g_lines.clear();
  fake::Result r = fake::RunHere(world, ReadAll);

  Model m = Lines(bytes);
  CHECK(r.status == m.stop);
  std::string message = "Error " + std::to_string(m.stop) + " at pgm-ctr: 220";
  CHECK(r.screen.size() >= message.size() &&
        r.screen.compare(r.screen.size() - message.size(), message.size(),
                         message) == 0);
  CHECK(g_lines == m.lines);
  CHECK(r.open_handles == 0);
  // One piece of read-ahead at most: 128 bytes on a disk file, the byte
  // after a CR on a device.
  CHECK(r.most_read <= m.consumed + 128);
  return 0;
}
