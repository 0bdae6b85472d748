// sandbox.cc - pseudo-terminal runs of talmo in a temporary folder.
#include "sandbox.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace e2e {

namespace {

// A run that has not ended by then is hung: it is killed and reported.
constexpr int kRunSeconds = 20;

std::vector<std::string>& Program() {
  static std::vector<std::string> command{TALMO_BINARY};
  return command;
}

// The terminal a sysop's window gives: 80 x 25, output passed through as
// written (so the program's own CR LF arrive as they are), no echo, and
// the INTR key raising SIGINT.
struct termios PlainTerminal() {
  struct termios t = {};
  t.c_cflag = CS8 | CREAD | CLOCAL;
  t.c_lflag = ISIG;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1C;
  t.c_cc[VMIN] = 1;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

long long NowMs() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Everything the run writes to its terminal, until it closes its side.
// With interrupt, types the INTR key once, as soon as a BEL has come.
std::string ReadTerminal(int master, long long deadline, bool interrupt) {
  std::string text;
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    int left = static_cast<int>(deadline - NowMs());
    if (left <= 0) return text;
    int ready = poll(&p, 1, left);
    if (ready <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;  // EIO: the run has closed the terminal
    text.append(buf, static_cast<size_t>(n));
    if (interrupt && text.find('\a') != std::string::npos) {
      struct termios now;
      cc_t intr = tcgetattr(master, &now) == 0 ? now.c_cc[VINTR] : 0x03;
      if (write(master, &intr, 1) == 1) interrupt = false;
    }
  }
}

// The run's exit status, or -1 when it did not exit; a run still going at
// the deadline is killed.
int Reap(pid_t pid, long long deadline) {
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (NowMs() >= deadline) kill(pid, SIGKILL);
    usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void Sandbox::SetProgram(std::vector<std::string> command) {
  Program() = std::move(command);
}

void Sandbox::MakeFolder(const std::string& name) const {
  std::filesystem::create_directories(Path(name));
}

std::vector<std::string> Sandbox::List(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path(folder))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> Sandbox::Snapshot() const {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir())) {
    std::string name = fs::relative(entry.path(), dir()).string();
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      files[name] = support::Slurp(entry.path().string());
    }
  }
  return files;
}

Outcome Sandbox::Run(const std::vector<std::string>& words,
                     const RunOptions& options) const {
  // Everything the child needs is made before the fork.
  std::vector<std::string> args = Program();
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string out_path =
      options.stdout_path.empty() ? Beside("stdout") : options.stdout_path;
  int out = open(out_path.c_str(),
                 O_WRONLY | O_CLOEXEC | (options.stdout_path.empty() ? O_CREAT | O_TRUNC : 0),
                 0644);
  if (out < 0) throw std::runtime_error("cannot create " + out_path);
  std::string err_path = Beside("stderr");
  int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err < 0) throw std::runtime_error("cannot create " + err_path);
  struct termios terminal = PlainTerminal();
  struct winsize size = {25, 80, 0, 0};

  int master = -1;
  pid_t pid = options.no_terminal ? fork()
                                  : forkpty(&master, nullptr, &terminal, &size);
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (chdir(dir().c_str()) != 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
    if (options.no_terminal && (setsid() < 0 || dup2(err, STDERR_FILENO) < 0)) {
      _exit(126);
    }
    if (options.file_size_limit >= 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out);
  close(err);

  Outcome outcome;
  long long deadline = NowMs() + kRunSeconds * 1000LL;
  if (master >= 0) {
    outcome.terminal = ReadTerminal(master, deadline, options.interrupt_at_beep);
    close(master);
  }
  outcome.status = Reap(pid, deadline);
  if (options.stdout_path.empty()) outcome.out = support::Slurp(out_path);
  outcome.err = support::Slurp(err_path);
  return outcome;
}

}  // namespace e2e
