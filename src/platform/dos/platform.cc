// platform.cc - TALMO's platform functions on real-mode DOS. Most are in
// NASM, where each costs a small part of what the translated C++ did:
// CommandTail, SoundIdle and Exit in dos.asm, beside dos::Start; the
// console and the beep in console.asm; the files in files.asm. Here are the rest, in
// the order of platform.h, with where each of those is.
#include "platform/platform.h"

#include "platform/dos/dos.h"

namespace platform {

// ---------------------------------------------------------------------------
// Process

// CommandTail is dos.asm's.

// In 16 bits: start.asm has made sure that the stack and the least text
// space fit below the top.
char* TextSpace(unsigned long* size) {
  unsigned start = reinterpret_cast<unsigned>(com_bss_end);
  unsigned stack = reinterpret_cast<unsigned>(com_stack_size);
  *size = com_stack_top - stack - start;
  return com_bss_end;
}

// "/?", and lines that end in CR LF.
Conventions UserConventions() { return {false, true, true}; }

// ---------------------------------------------------------------------------
// Console, sound and break: ConsoleOpen to Beep are console.asm's,
// SoundIdle dos.asm's, beside Exit.

bool TakeBreak() { return dos::TakeBreak(); }

// Nothing on DOS asks a program to end.
EndRequest TakeEndRequest() { return EndRequest::kNone; }

// ---------------------------------------------------------------------------
// Files: Open to Close are files.asm's.

// DOSBox writes to a full host disk report every byte written.
bool WritesNeedReadBack() { return true; }

Handle StandardOutput() { return 1; }

// ---------------------------------------------------------------------------
// End of the run: Exit is dos.asm's.

}  // namespace platform
