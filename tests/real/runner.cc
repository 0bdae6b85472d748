// runner.cc - starting talmo without a terminal and collecting what it left.
#include "runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>

namespace real {
namespace {

// The rchar count of /proc/<pid>/io: every byte read through read(2).
long long ReadBytes(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// Everything left in a pipe whose writers are gone; closes it.
std::string Drain(int fd) {
  std::string bytes;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

}  // namespace

pid_t Folder::Start(const std::vector<std::string>& words, const Options& options) const {
  // Pipes, not files: a file size limit must not reach the console. Each
  // holds 64 KiB, more than a run writes, so they are read after the end.
  int o[2], e[2];
  if (pipe2(o, O_CLOEXEC) != 0 || pipe2(e, O_CLOEXEC) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal: the console is standard error
    if (chdir(dir().c_str()) != 0) _exit(250);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(o[1], 1);
    dup2(e[1], 2);
    for (int fd : options.closed) close(fd);
    if (options.file_size_limit >= 0) {
      struct rlimit limit = {static_cast<rlim_t>(options.file_size_limit),
                             static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    alarm(20);  // a hang ends as SIGALRM, not as a stuck test
    std::vector<char*> argv;
    for (const std::string& w : options.wrapper) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(TALMO_BINARY));
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(251);
  }
  close(o[1]);
  close(e[1]);
  outputs_[child] = {o[0], e[0]};
  if (options.interrupt_after_us >= 0) {
    struct timespec t = {options.interrupt_after_us / 1000000,
                         options.interrupt_after_us % 1000000 * 1000};
    nanosleep(&t, nullptr);
    kill(child, SIGINT);
  }
  return child;
}

Outcome Folder::Wait(pid_t child) const {
  Outcome run;
  siginfo_t info;
  waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  run.read_bytes = ReadBytes(child);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  auto [out, err] = outputs_[child];
  outputs_.erase(child);
  run.out = Drain(out);
  run.console = Drain(err);
  return run;
}

}  // namespace real
