// limit.cc - the least a TALMO run can do, for bench/run to measure talmo
// against: open dobbs.bat in the current folder, read 128 bytes of it and
// close it; then open the launch batch (created or cut to empty), write
// each line and its CR LF, two writes a line as talmo makes them, and close
// it. Nothing is checked but that each call succeeded.
//
// Usage: talmo_limit LAUNCH-BATCH LINE...
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char first[128];
  int in = open("dobbs.bat", O_RDONLY);
  bool ok = in >= 0 && read(in, first, sizeof first) > 0;
  ok = close(in) == 0 && ok;
  int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  for (int i = 2; i < argc; ++i) {
    ssize_t len = static_cast<ssize_t>(strlen(argv[i]));
    ok = write(out, argv[i], static_cast<size_t>(len)) == len && ok;
    ok = write(out, "\r\n", 2) == 2 && ok;
  }
  ok = close(out) == 0 && ok;
  return ok ? 0 : 1;
}
