// expected.cc - the launch batch, stop text and refused bytes the tests
// check a run against, and the old launch batch they leave in its place.
#include "expected.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace support {

const std::string& ExampleBatch() {
  static const std::string batch = [] {
    std::ifstream in(TALMO_GOLDEN "/DOWC2.BAT", std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the golden launch batch");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return batch;
}

std::string LaunchBatch(const std::string& bbs_command) {
  const std::string& example = ExampleBatch();
  size_t line2 = example.find("\r\n") + 2;
  size_t line3 = example.find("\r\n", line2);
  return example.substr(0, line2) + bbs_command + example.substr(line3);
}

std::string OldBatch() { return "@ECHO OFF\r\nWILDCAT /B 2400 1 /T\r\n"; }

std::string StopText(int error, int position) {
  return "\r\nError " + std::to_string(error) + " at pgm-ctr: " + std::to_string(position);
}

std::string LogStopText(int error, int position) {
  return StopText(error, position).substr(2) + "\n";
}

bool Refused(unsigned char c) {
  return c < 0x20 || c == 0x7F ||
         std::string("<>|&^%\"").find(static_cast<char>(c)) != std::string::npos;
}

}  // namespace support
