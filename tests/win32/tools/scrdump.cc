// scrdump.cc - SCRDUMP.EXE <file>: writes the console window of the wine
// tests to <file> in UTF-8, one line per row with trailing blanks removed,
// then a last line "cursor <row> <col> attributes <set>": the cursor from
// 1, and every attribute other than blank cells' that the rows hold.
#include <windows.h>

namespace {

char g_out[64 * 1024];
unsigned g_len = 0;

void Put(const char* s) {
  while (*s != '\0' && g_len < sizeof g_out) g_out[g_len++] = *s++;
}

void PutNumber(unsigned n) {
  char digits[12];
  int i = 0;
  do digits[i++] = static_cast<char>('0' + n % 10); while ((n /= 10) > 0);
  while (i > 0 && g_len < sizeof g_out) g_out[g_len++] = digits[--i];
}

void PutWide(WCHAR c) {
  char bytes[4];
  int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, 4, nullptr, nullptr);
  for (int i = 0; i < n && g_len < sizeof g_out; ++i) g_out[g_len++] = bytes[i];
}

}  // namespace

extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void
TalmoStart() {
  const WCHAR* name = GetCommandLineW();
  while (*name != 0 && *name != L' ') ++name;  // the tests start it unquoted
  while (*name == L' ') ++name;
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) ExitProcess(2);
  SMALL_RECT w = info.srWindow;
  unsigned attributes = 0;  // a bit for each attribute 0-31 seen
  static CHAR_INFO row[512];
  for (SHORT y = w.Top; y <= w.Bottom; ++y) {
    SMALL_RECT r{w.Left, y, w.Right, y};
    SHORT width = static_cast<SHORT>(w.Right - w.Left + 1);
    if (!ReadConsoleOutputW(screen, row, COORD{width, 1}, COORD{0, 0}, &r)) {
      ExitProcess(3);
    }
    int end = width;
    while (end > 0 && row[end - 1].Char.UnicodeChar == L' ') --end;
    for (int x = 0; x < end; ++x) {
      PutWide(row[x].Char.UnicodeChar);
      attributes |= 1u << (row[x].Attributes & 31);
    }
    Put("\n");
  }
  Put("cursor ");
  PutNumber(static_cast<unsigned>(info.dwCursorPosition.Y - w.Top + 1));
  Put(" ");
  PutNumber(static_cast<unsigned>(info.dwCursorPosition.X - w.Left + 1));
  Put(" attributes ");
  PutNumber(attributes);
  Put("\n");
  HANDLE out = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done;
  if (out == INVALID_HANDLE_VALUE ||
      !WriteFile(out, g_out, g_len, &done, nullptr) || done != g_len) {
    ExitProcess(4);
  }
  CloseHandle(out);
  ExitProcess(0);
}
