// win32.h - the Win32 folder's own header: what its process entry calls
// beyond the platform interface.
#ifndef TALMO_PLATFORM_WIN32_WIN32_H
#define TALMO_PLATFORM_WIN32_WIN32_H

#include "platform/platform.h"

namespace win32 {

// Starts the layer's clock, installs the console control handler (Ctrl+C
// and Ctrl+Break set the break flag and end nothing; a close, logoff or
// shutdown is a request to end, as platform::TakeEndRequest says) and
// turns off Windows' own "insert a disk" boxes, so that a device failure
// only fails the call.
void Start();

}  // namespace win32

#endif  // TALMO_PLATFORM_WIN32_WIN32_H
