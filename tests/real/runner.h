// runner.h - runs the built talmo as a batch loop does, without a terminal:
// in a folder of its own, standard input from /dev/null, standard output to
// a file, and the console (with no terminal) on standard error.
#ifndef TALMO_TESTS_REAL_RUNNER_H
#define TALMO_TESTS_REAL_RUNNER_H

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "expected.h"
#include "run_folder.h"

namespace real {

struct Outcome {
  int status = -1;   // exit status; -1 when killed by a signal
  int signal = 0;    // the signal that ended it, if any
  std::string console;  // what it showed (standard error)
  std::string out;      // standard output
  long long read_bytes = -1;  // bytes it read through read(2) and the like
};

struct Options {
  long file_size_limit = -1;   // RLIMIT_FSIZE in bytes; -1 for none
  long interrupt_after_us = -1;  // SIGINT this long after the start; -1 never
  std::vector<int> closed;     // standard handles closed when it starts
  std::vector<std::string> wrapper;  // a command that runs talmo, e.g. valgrind
};

// A temporary folder (support::RunFolder) that runs start in.
class Folder : public support::RunFolder {
 public:
  Folder() : RunFolder("talmo-real") {}

  // Starts talmo in this folder with these words; Wait collects it.
  pid_t Start(const std::vector<std::string>& words, const Options& options = {}) const;
  Outcome Wait(pid_t child) const;
  Outcome Talmo(const std::vector<std::string>& words, const Options& options = {}) const {
    return Wait(Start(words, options));
  }

 private:
  // The standard output and error pipes of each run not yet collected.
  mutable std::map<pid_t, std::pair<int, int>> outputs_;
};

using support::LaunchBatch;
using support::LogStopText;
using support::OldBatch;

}  // namespace real

#endif  // TALMO_TESTS_REAL_RUNNER_H
