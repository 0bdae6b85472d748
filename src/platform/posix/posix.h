// posix.h - the POSIX folder's own header: what its process entry calls
// beyond the platform interface.
#ifndef TALMO_PLATFORM_POSIX_POSIX_H
#define TALMO_PLATFORM_POSIX_POSIX_H

#include "platform/platform.h"

namespace posix {

// Keeps the arguments as the command tail, opens any closed standard
// handle on /dev/null, and installs the signal dispositions: SIGINT sets
// the break flag; SIGHUP and SIGTERM are requests to end the run, as
// platform::TakeEndRequest says; SIGPIPE and SIGXFSZ are ignored, so a
// broken pipe or the file size limit is a failed write.
void Start(int argc, char** argv);

}  // namespace posix

#endif  // TALMO_PLATFORM_POSIX_POSIX_H
