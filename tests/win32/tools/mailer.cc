// mailer.cc - MAILER.EXE, the stand-in front-end mailer of the Windows loop
// test, as MAILER.COM is the DOS one: each start is one caller. It moves the
// first of C:\CALLS\CALL1.TXT .. CALL9.TXT that is still there to DOBBS.BAT
// in the current folder (or to the name its command line gives after the
// program, as DOBBS2.BAT for FDML on node 2), as a mailer leaves its drop
// file, and exits 0.
// When no call file is left after that one, it also creates STOP.NOW in the
// current folder, the flag that ends the node loop; when none was left at
// all, only the flag. An empty call file is a mailer exit with no caller (an
// event, or the sysop quitting): it leaves no drop file.
#include <windows.h>

namespace {

WCHAR g_call[] = L"C:\\CALLS\\CALL0.TXT";
constexpr unsigned kDigit = 13;  // the 0 of CALL0
char g_data[512];
WCHAR g_drop[13] = L"DOBBS.BAT";

// The drop file's name from the command line, when it gives one after the
// program's own name.
void TakeDropName() {
  const WCHAR* at = GetCommandLineW();
  bool quoted = false;
  for (; *at && (quoted || *at != L' '); ++at) {
    if (*at == L'"') quoted = !quoted;
  }
  while (*at == L' ') ++at;
  unsigned len = 0;
  for (; *at && *at != L' ' && len + 1 < 13; ++at) g_drop[len++] = *at;
  if (len > 0) g_drop[len] = 0;
}

// Opens call file n for reading; INVALID_HANDLE_VALUE when it is not there.
HANDLE OpenCall(int n) {
  g_call[kDigit] = static_cast<WCHAR>(L'0' + n);
  return CreateFileW(g_call, GENERIC_READ, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Creates (or empties) a file in the current folder with these bytes.
void Write(const WCHAR* name, DWORD len) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(2);
  DWORD put = 0;
  if (len > 0 &&
      (!WriteFile(file, g_data, len, &put, nullptr) || put != len)) {
    ExitProcess(3);
  }
  CloseHandle(file);
}

}  // namespace

extern "C" [[noreturn]] __attribute__((force_align_arg_pointer)) void
TalmoStart() {
  TakeDropName();
  int n = 1;
  HANDLE call = INVALID_HANDLE_VALUE;
  while (n <= 9 && (call = OpenCall(n)) == INVALID_HANDLE_VALUE) ++n;
  if (n <= 9) {
    DWORD len = 0;
    if (!ReadFile(call, g_data, sizeof g_data, &len, nullptr)) ExitProcess(4);
    CloseHandle(call);
    if (len > 0) Write(g_drop, len);
    if (!DeleteFileW(g_call)) ExitProcess(5);
    for (++n; n <= 9; ++n) {
      call = OpenCall(n);
      if (call != INVALID_HANDLE_VALUE) {
        CloseHandle(call);
        ExitProcess(0);
      }
    }
  }
  Write(L"STOP.NOW", 0);
  ExitProcess(0);
}
