// entry.h - what the DOS layer's process entry sets up for the platform
// functions.
#ifndef TALMO_PLATFORM_DOS_ENTRY_H
#define TALMO_PLATFORM_DOS_ENTRY_H

namespace dos {

// The major DOS version, read once at start.
int Version();

// Puts back the interrupt vectors that DOS does not restore at exit.
void RestoreVectors();

}  // namespace dos

#endif  // TALMO_PLATFORM_DOS_ENTRY_H
