// expected.h - what the tests check a run against, written once for all of
// them: the launch batch, the stop text, and the bytes that may not go into
// the batch line, and a launch batch of an earlier call.
#ifndef TALMO_TESTS_SUPPORT_EXPECTED_H
#define TALMO_TESTS_SUPPORT_EXPECTED_H

#include <string>

namespace support {

// The launch batch that the example run writes, read from the golden file.
const std::string& ExampleBatch();

// The six lines of a launch batch with this command line as line 2.
std::string LaunchBatch(const std::string& bbs_command);

// A launch batch an earlier call left, which a run that stops must leave
// as it is: two lines, unlike any batch that TALMO writes.
std::string OldBatch();

// What the console shows for a run-time stop: a new line, then the message
// with no line end after it.
std::string StopText(int error, int position);

// What a log (standard error, with no terminal) gets for a run-time stop:
// the message as a line of its own, ended by LF as the log's other lines.
std::string LogStopText(int error, int position);

// Whether a byte in the rate or the fourth word stops the run instead of
// reaching line 2: control bytes, DEL, and what would redirect, chain or
// expand in a batch line.
bool Refused(unsigned char c);

}  // namespace support

#endif  // TALMO_TESTS_SUPPORT_EXPECTED_H
