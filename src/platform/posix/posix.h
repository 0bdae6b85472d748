// posix.h - the POSIX folder's own header: what its process entry calls
// beyond the platform interface.
#ifndef TALMO_PLATFORM_POSIX_POSIX_H
#define TALMO_PLATFORM_POSIX_POSIX_H

#include "platform/platform.h"

namespace posix {

// Keeps the arguments as the command tail and holds back SIGINT, SIGPIPE
// and SIGXFSZ: a SIGINT pending is the break flag, and a broken pipe or the
// file size limit is a failed write. SIGHUP and SIGTERM are requests to end
// the run, as platform::TakeEndRequest says. A standard handle that the
// caller closed is opened on /dev/null later, before the run uses one.
void Start(int argc, char** argv);

}  // namespace posix

#endif  // TALMO_PLATFORM_POSIX_POSIX_H
