// sandbox.h - runs the built talmo the way a sysop's batch loop does: in a
// fresh folder holding the drop file, on a pseudo-terminal, with standard
// output redirected to a file.
#ifndef TALMO_TESTS_E2E_SANDBOX_H
#define TALMO_TESTS_E2E_SANDBOX_H

#include <map>
#include <string>
#include <vector>

#include "expected.h"
#include "run_folder.h"

namespace e2e {

// What one run left behind, besides files.
struct Outcome {
  int status = -1;       // exit status; -1 when the run did not exit
  std::string terminal;  // every byte the run wrote to its terminal
  std::string out;       // every byte it wrote to standard output
  std::string err;       // and to standard error (only without a terminal)
};

struct RunOptions {
  long file_size_limit = -1;       // RLIMIT_FSIZE in bytes; -1 for none
  bool interrupt_at_beep = false;  // type the INTR key once the BEL arrives
  bool no_terminal = false;        // run in a session with no terminal
  std::string stdout_path;         // standard output here, not to a file
                                   // beside the folder (e.g. /dev/full)
};

// A temporary folder (support::RunFolder) that runs start in; standard
// output and error go to files beside it.
class Sandbox : public support::RunFolder {
 public:
  Sandbox() : RunFolder("talmo-e2e") {}

  // The command that runs talmo, before its words: the build's own talmo,
  // or another architecture's with the emulator that runs it
  // ("/usr/bin/qemu-aarch64 build/linux-arm64/talmo"), each by its path.
  static void SetProgram(std::vector<std::string> command);

  void MakeFolder(const std::string& name) const;
  // The names in a folder of the sandbox, sorted.
  std::vector<std::string> List(const std::string& folder = ".") const;

  // Every file below the run folder, by path, with its contents (a
  // symbolic link as "-> target"); to show that a run changed nothing.
  std::map<std::string, std::string> Snapshot() const;

  // Runs talmo with these command words on an 80 x 25 pseudo-terminal, or
  // with no terminal at all.
  Outcome Run(const std::vector<std::string>& words,
              const RunOptions& options = {}) const;
};

using support::ExampleBatch;
using support::LaunchBatch;
using support::OldBatch;
using support::StopText;

// What the terminal shows for a run-time stop: the message, then the line
// end that the POSIX layer gives at exit on a terminal.
inline std::string TerminalStopText(int error, int position) {
  return StopText(error, position) + "\r\n";
}

}  // namespace e2e

#endif  // TALMO_TESTS_E2E_SANDBOX_H
