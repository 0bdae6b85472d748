// platform.cc - TALMO's platform functions on real-mode DOS: the layer's
// start, the command tail from the program segment prefix, the console in
// video memory, the PC speaker, the break flag and files through int 21h.
#include "platform/platform.h"

#include "platform/dos/dos.h"

namespace {

unsigned saved_break_offset, saved_break_segment;

}  // namespace

namespace dos {

void Start() {
  unsigned version = DosVersion();
  com_dos_major = static_cast<unsigned char>(version);
  // "Fail" came with DOS 3.1; before it, "ignore" and the call still fails.
  unsigned minor = version >> 8;
  if (com_dos_major < 3 || (com_dos_major == 3 && minor < 10)) {
    com_critical_answer = 0;
  }
  GetVector(0x1b, &saved_break_offset, &saved_break_segment);
  SetVector(0x1b, com_break_handler);
  SetVector(0x23, com_break_handler);
  SetVector(0x24, com_critical_handler);
}

}  // namespace dos

namespace platform {

// ---------------------------------------------------------------------------
// Process

// The tail ends at its CR or after the length DOS gives, at most 127.
unsigned long CommandTail(char* buf, unsigned long cap) {
  const unsigned char* tail = com_psp + 0x81;
  unsigned most = com_psp[0x80];
  if (most > 127) most = 127;
  unsigned len = 0;
  while (len < most && tail[len] != '\r') ++len;
  __builtin_memcpy(buf, tail, cap < len ? static_cast<unsigned>(cap) : len);
  return len;
}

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
// Console, sound and break: ConsoleOpen to SoundIdle are console.asm's, in
// NASM, where each costs a small part of what the translated C++ did.

bool TakeBreak() { return dos::TakeBreak(); }

// Nothing on DOS asks a program to end.
EndRequest TakeEndRequest() { return EndRequest::kNone; }

// ---------------------------------------------------------------------------
// Files: Open to Close are files.asm's, in NASM, where each costs a small
// part of what the translated C++ did.

// DOSBox writes to a full host disk report every byte written.
bool WritesNeedReadBack() { return true; }

Handle StandardOutput() { return 1; }

// ---------------------------------------------------------------------------
// End of the run

// DOS restores int 23h and 24h from the program segment prefix at exit;
// int 1Bh belongs to the BIOS and is put back here.
void Exit(int status) {
  SoundIdle();
  dos::SetFarVector(0x1b, saved_break_offset, saved_break_segment);
  dos::Terminate(status);
}

}  // namespace platform
