// tally.cc - writes one count file per test and category for the summary.
#include "tally.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace support {

void Tally(const std::string& category, long count) {
  const ::testing::TestInfo* test =
      ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test == nullptr ? "outside"
                                     : std::string(test->test_suite_name()) +
                                           "." + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';  // parameterized tests are named "Group/Test.Case/Param"
  }
  mkdir(TALMO_SUMMARY_DIR, 0777);
  std::ofstream(std::string(TALMO_SUMMARY_DIR) + "/" + name + "." + category)
      << count << "\n";
}

}  // namespace support
