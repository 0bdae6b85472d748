// entry.cc - the process entry of the POSIX build of TALMO.
#include "platform/posix/posix.h"

int main(int argc, char** argv) {
  posix::Start(argc, argv);
  RunTalmo();
}
