// scrdump.cc - SCRDUMP.COM, a test tool: writes the text of every cell of
// the active screen page to the file named on its command line, one CR LF
// line per row, then a last line "@ row col vector speaker keys" with the
// cursor (from 1), the int 1Bh vector as segment:offset in hex, 1 when the
// PC speaker is still on (else 0), and 1 when a key waits (else 0).
#include "platform/dos/dos.h"

namespace {

char line[300];

unsigned Decimal(char* out, unsigned value) {
  unsigned n = value >= 10 ? Decimal(out, value / 10) : 0;
  out[n] = static_cast<char>('0' + value % 10);
  return n + 1;
}

unsigned Hex(char* out, unsigned value) {
  for (int i = 0; i < 4; ++i) {
    out[i] = "0123456789ABCDEF"[(value >> (12 - 4 * i)) & 15];
  }
  return 4;
}

void Put(unsigned handle, unsigned len) {
  dos::Regs r{0x4000, handle, len, reinterpret_cast<unsigned>(line)};
  dos::Int21(&r);
}

}  // namespace

extern "C" [[noreturn]] void ComMain() {
  // The file name: the command tail without its blanks.
  const unsigned char* tail = com_psp + 0x81;
  unsigned len = 0;
  for (unsigned i = 0; tail[i] != '\r'; ++i) {
    if (tail[i] != ' ') line[len++] = static_cast<char>(tail[i]);
  }
  line[len] = 0;
  dos::Regs r{0x3c00, 0, 0, reinterpret_cast<unsigned>(line)};
  if (dos::Int21(&r)) dos::Terminate(1);
  unsigned handle = r.ax;
  unsigned seg = dos::VideoSegment();
  unsigned page = dos::PeekWord(dos::kBiosData, dos::kBiosPageStart);
  unsigned cols = dos::PeekWord(dos::kBiosData, dos::kBiosColumns);
  unsigned last = dos::PeekByte(dos::kBiosData, dos::kBiosLastRow);
  unsigned rows = last == 0 ? 25 : last + 1;
  for (unsigned row = 0; row < rows; ++row) {
    for (unsigned col = 0; col < cols; ++col) {
      line[col] = static_cast<char>(
          dos::PeekByte(seg, page + (row * cols + col) * 2));
    }
    line[cols] = '\r';
    line[cols + 1] = '\n';
    Put(handle, cols + 2);
  }
  int row, col;
  dos::BiosCursor(&row, &col);
  line[0] = '@';
  line[1] = ' ';
  len = 2 + Decimal(line + 2, static_cast<unsigned>(row + 1));
  line[len++] = ' ';
  len += Decimal(line + len, static_cast<unsigned>(col + 1));
  unsigned offset, segment;
  dos::GetVector(0x1b, &offset, &segment);
  line[len++] = ' ';
  len += Hex(line + len, segment);
  line[len++] = ':';
  len += Hex(line + len, offset);
  line[len++] = ' ';
  line[len++] = (dos::InPort(0x61) & 3) == 3 ? '1' : '0';
  line[len++] = ' ';
  line[len++] = dos::KeyWaiting() ? '1' : '0';
  line[len++] = '\r';
  line[len++] = '\n';
  Put(handle, len);
  r = dos::Regs{0x3e00, handle, 0, 0};
  dos::Int21(&r);
  dos::Terminate(0);
}
