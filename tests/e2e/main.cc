// main.cc - the end-to-end tests' entry. The words after the test flags,
// when there are any, are the command that runs talmo (Sandbox::SetProgram):
// "talmo_e2e_tests /usr/bin/qemu-aarch64 build/linux-arm64/talmo" runs every
// test on arm64's talmo under qemu-user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) e2e::Sandbox::SetProgram({argv + 1, argv + argc});
  return RUN_ALL_TESTS();
}
