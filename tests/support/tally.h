// tally.h - counts for the test command's summary: each test that tries many
// inputs or faults records how many, under a category such as "faults".
#ifndef TALMO_TESTS_SUPPORT_TALLY_H
#define TALMO_TESTS_SUPPORT_TALLY_H

#include <string>

namespace support {

// Records count for category under the running GoogleTest test's name, in
// the build's summary folder; a rerun of the test replaces its count.
void Tally(const std::string& category, long count);

}  // namespace support

#endif  // TALMO_TESTS_SUPPORT_TALLY_H
