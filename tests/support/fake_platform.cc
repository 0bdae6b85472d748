// fake_platform.cc - the in-memory platform layer for tests, with faults on
// demand; see fake_platform.h.
#include "fake_platform.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/ascii.h"
#include "text/text.h"
#include "text/textfile.h"

namespace fake {
namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr platform::Handle kStdout = 1;

struct OpenFile {
  std::string name;
  platform::Access access;
  File* file;  // in g_result.files, whose entries stay put
  unsigned long pos = 0;
};

// The state of the run in progress.
World g_world;
Result g_result;
std::map<platform::Handle, OpenFile> g_handles;
platform::Handle g_next_handle = 5;
int g_calls[static_cast<int>(Call::kCount)];
std::vector<std::string> g_grid;
char g_space[platform::kTextSpaceSize];

int g_result_fd = -1;      // Run: the pipe to the parent
jmp_buf* g_back = nullptr;  // RunHere: where Exit goes

void Begin(const World& world) {
  g_world = world;
  g_result = Result{};
  g_result.files = world.files;
  g_handles.clear();
  g_next_handle = 5;
  for (int& n : g_calls) n = 0;
  g_grid.assign(kRows, std::string(kCols, ' '));
}

std::string FolderOf(const std::string& key) {
  size_t slash = key.rfind('\\');
  return slash == std::string::npos ? "" : key.substr(0, slash);
}

bool FolderExists(const std::string& key) {
  std::string folder = FolderOf(key);
  return folder.empty() || g_world.folders.count(folder) > 0;
}

// Counts a call of this kind; true when the fault is to meet it.
bool Hit(Call call) {
  int n = ++g_calls[static_cast<int>(call)];
  const Fault& f = g_world.fault;
  if (f.call != call || (n != f.nth && !(f.sticky && n > f.nth))) return false;
  g_result.fault_hit = true;
  return true;
}

// The status of the fault, as the platform reports it: DOS before 3 gives
// any code above 18 as a sharing violation.
platform::Status FaultStatus() {
  platform::Status status = g_world.fault.status;
  bool later = status > 18 && status < platform::kHardwareFailure;
  return g_world.early_codes && later ? platform::kSharingViolation : status;
}

// Counts a call of this kind; true (with *status set) when it is to fail.
bool Fails(Call call, platform::Status* status) {
  if (!Hit(call) || g_world.fault.short_write) return false;
  *status = FaultStatus();
  return true;
}

platform::Status Record(Call call, const std::string& name,
                        platform::Status status) {
  if (g_world.keep_trace) g_result.trace.push_back(CallRecord{call, name, status});
  return status;
}

const std::string& NameOfHandle(platform::Handle h) {
  static const std::string kOut = "<stdout>", kBad = "<bad>";
  if (h == kStdout) return kOut;
  auto it = g_handles.find(h);
  return it == g_handles.end() ? kBad : it->second.name;
}

// The screen as text: rows without trailing blanks, last empty rows gone.
std::string Render() {
  std::vector<std::string> rows;
  for (std::string row : g_grid) {
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) text += (i ? "\n" : "") + rows[i];
  return text;
}

// ---------------------------------------------------------------------------
// Passing a Result from the child to the parent.

void PutNumber(std::string& s, unsigned long long n) {
  s.append(reinterpret_cast<const char*>(&n), sizeof n);
}
void PutString(std::string& s, const std::string& v) {
  PutNumber(s, v.size());
  s += v;
}
unsigned long long TakeNumber(const std::string& s, size_t& at) {
  unsigned long long n = 0;
  if (at + sizeof n <= s.size()) std::memcpy(&n, s.data() + at, sizeof n);
  at += sizeof n;
  return n;
}
std::string TakeString(const std::string& s, size_t& at) {
  size_t n = TakeNumber(s, at);
  std::string v = at <= s.size() ? s.substr(at, n) : "";
  at += n;
  return v;
}

std::string Encode(const Result& r) {
  std::string s;
  PutNumber(s, static_cast<unsigned long long>(r.status));
  PutNumber(s, r.files.size());
  for (const auto& [name, file] : r.files) {
    PutString(s, name);
    PutString(s, file.bytes);
    PutNumber(s, (file.device ? 1 : 0) | (file.read_only ? 2 : 0));
  }
  PutString(s, r.out);
  PutString(s, r.screen);
  PutNumber(s, r.trace.size());
  for (const CallRecord& c : r.trace) {
    PutNumber(s, static_cast<unsigned long long>(c.call));
    PutString(s, c.name);
    PutNumber(s, static_cast<unsigned long long>(c.status));
  }
  PutNumber(s, r.fault_hit);
  PutNumber(s, r.most_read);
  PutNumber(s, static_cast<unsigned long long>(r.open_handles));
  return s;
}

Result Decode(const std::string& s) {
  Result r;
  size_t at = 0;
  r.status = static_cast<int>(TakeNumber(s, at));
  for (size_t n = TakeNumber(s, at); n > 0 && at < s.size(); --n) {
    std::string name = TakeString(s, at);
    File& f = r.files[name];
    f.bytes = TakeString(s, at);
    unsigned long long flags = TakeNumber(s, at);
    f.device = flags & 1;
    f.read_only = flags & 2;
  }
  r.out = TakeString(s, at);
  r.screen = TakeString(s, at);
  for (size_t n = TakeNumber(s, at); n > 0 && at < s.size(); --n) {
    CallRecord c;
    c.call = static_cast<Call>(TakeNumber(s, at));
    c.name = TakeString(s, at);
    c.status = static_cast<platform::Status>(TakeNumber(s, at));
    r.trace.push_back(c);
  }
  r.fault_hit = TakeNumber(s, at) != 0;
  r.most_read = TakeNumber(s, at);
  r.open_handles = static_cast<int>(TakeNumber(s, at));
  return r;
}

}  // namespace

const char* NameOf(Call call) {
  static const char* const kNames[] = {
      "open", "create", "device query", "raw input", "seek",
      "read", "write",  "truncate",     "close"};
  return call < Call::kCount ? kNames[static_cast<int>(call)] : "none";
}

std::string Key(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = ascii::Upper(c);
  return key;
}

Result Run(const World& world) {
  int fds[2];
  if (pipe(fds) != 0) return Result{};
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    alarm(20);
    Begin(world);
    g_result_fd = fds[1];
    RunTalmo();
  }
  close(fds[1]);
  std::string bytes;
  char buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  Result r = bytes.empty() ? Result{} : Decode(bytes);
  if (WIFSIGNALED(wstatus)) {
    r.status = -1;
    r.signal = WTERMSIG(wstatus);
  } else if (bytes.empty()) {
    r.status = -1;  // exited without going through Exit
  }
  return r;
}

Result RunHere(const World& world, void (*body)()) {
  Begin(world);
  ResetTextSpace();
  jmp_buf back;
  g_back = &back;
  if (setjmp(back) == 0) {
    body();
    CloseAllTextFiles();  // a body that returns leaves no channel open
    g_result.status = -1;
  }
  g_back = nullptr;
  g_result.screen = Render();
  // A real process would end here; whatever the run left open is dropped,
  // with faults off, before the next run.
  g_world.fault = Fault{};
  CloseAllTextFiles();
  g_handles.clear();
  return g_result;
}

}  // namespace fake

// ---------------------------------------------------------------------------
// The platform seam.

namespace platform {

using fake::Call;
using fake::g_result;
using fake::g_world;

Conventions UserConventions() { return g_world.conventions; }

bool WritesNeedReadBack() { return g_world.read_back; }

unsigned long CommandTail(char* buf, unsigned long cap) {
  const std::string& tail = g_world.tail;
  std::memcpy(buf, tail.data(), tail.size() < cap ? tail.size() : cap);
  return tail.size();
}

char* TextSpace(unsigned long* size) {
  *size = g_world.text_space < sizeof fake::g_space ? g_world.text_space
                                                    : sizeof fake::g_space;
  return fake::g_space;
}

void Exit(int status) {
  g_result.status = status;
  g_result.open_handles = static_cast<int>(fake::g_handles.size());
  if (fake::g_back != nullptr) longjmp(*fake::g_back, 1);
  g_result.screen = fake::Render();
  std::string bytes = fake::Encode(g_result);
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fake::g_result_fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  _exit(status);
}

void ConsoleOpen(Screen* screen) {
  *screen = Screen{fake::kRows, fake::kCols, 1, 1};
}

void ConsolePut(int row, int col, unsigned char byte) {
  if (row >= 1 && row <= fake::kRows && col >= 1 && col <= fake::kCols) {
    fake::g_grid[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)] =
        static_cast<char>(byte);
  }
}

void ConsoleScroll() {
  fake::g_grid.erase(fake::g_grid.begin());
  fake::g_grid.push_back(std::string(fake::kCols, ' '));
}

void ConsoleSetCursor(int, int) {}
void DiscardTypeAhead() {}

void Beep() {}

void SoundIdle() {}

bool TakeBreak() {
  bool pressed = g_world.break_pressed;
  g_world.break_pressed = false;
  return pressed;
}

// Nothing asks a fake run to end: tests/real sends the real signals.
EndRequest TakeEndRequest() { return EndRequest::kNone; }

Status Open(const char* name, unsigned len, Access access, Handle* handle) {
  std::string key = fake::Key(std::string(name, len));
  Status status = kDone;
  if (fake::Fails(Call::kOpen, &status)) return fake::Record(Call::kOpen, key, status);
  auto it = g_result.files.find(key);
  if (!fake::FolderExists(key)) {
    status = kPathNotFound;
  } else if (it == g_result.files.end()) {
    status = kFileNotFound;
  } else if (access == Access::kWrite && it->second.read_only) {
    status = kAccessDenied;
  } else {
    *handle = fake::g_next_handle++;
    fake::g_handles[*handle] = fake::OpenFile{key, access, &it->second};
  }
  return fake::Record(Call::kOpen, key, status);
}

Status Create(const char* name, unsigned len, Handle* handle) {
  std::string key = fake::Key(std::string(name, len));
  Status status = kDone;
  if (fake::Fails(Call::kCreate, &status)) return fake::Record(Call::kCreate, key, status);
  auto it = g_result.files.find(key);
  if (!fake::FolderExists(key)) {
    status = kPathNotFound;
  } else if (it != g_result.files.end() && it->second.read_only) {
    status = kAccessDenied;
  } else {
    fake::File* file = &g_result.files[key];
    file->bytes.clear();  // DOS create empties a file that exists
    *handle = fake::g_next_handle++;
    fake::g_handles[*handle] = fake::OpenFile{key, Access::kWrite, file};
  }
  return fake::Record(Call::kCreate, key, status);
}

Status IsCharDevice(Handle handle, bool* is_device) {
  Status status = kDone;
  if (!fake::Fails(Call::kIsCharDevice, &status)) {
    auto it = fake::g_handles.find(handle);
    *is_device = it == fake::g_handles.end() || it->second.file->device;
  }
  return fake::Record(Call::kIsCharDevice, fake::NameOfHandle(handle), status);
}

Status SetRawInput(Handle handle) {
  Status status = kDone;
  fake::Fails(Call::kSetRawInput, &status);
  return fake::Record(Call::kSetRawInput, fake::NameOfHandle(handle), status);
}

Status Seek(Handle handle, unsigned long offset) {
  Status status = kDone;
  if (!fake::Fails(Call::kSeek, &status)) {
    auto it = fake::g_handles.find(handle);
    if (it == fake::g_handles.end()) {
      status = kInvalidHandle;
    } else if (!it->second.file->device) {
      it->second.pos = offset;
    }
  }
  return fake::Record(Call::kSeek, fake::NameOfHandle(handle), status);
}

Status Read(Handle handle, char* buf, unsigned n, unsigned* got) {
  Status status = kDone;
  if (!fake::Fails(Call::kRead, &status)) {
    auto it = fake::g_handles.find(handle);
    if (it == fake::g_handles.end() || it->second.access != Access::kRead) {
      status = kInvalidHandle;
    } else {
      const std::string& bytes = it->second.file->bytes;
      unsigned long pos = it->second.pos;
      unsigned long left = pos < bytes.size() ? bytes.size() - pos : 0;
      unsigned long take = n < left ? n : left;
      if (g_world.read_piece != 0 && take > g_world.read_piece) {
        take = g_world.read_piece;
      }
      std::memcpy(buf, bytes.data() + pos, take);
      it->second.pos += take;  // a device's own read position, or the file's
      *got = static_cast<unsigned>(take);
      g_result.most_read += take;
    }
  }
  return fake::Record(Call::kRead, fake::NameOfHandle(handle), status);
}

Status Write(Handle handle, const char* buf, unsigned n, unsigned* put) {
  Status status = kDone;
  const std::string& key = fake::NameOfHandle(handle);
  const fake::Fault& f = g_world.fault;
  unsigned want = n;
  std::string lost;
  if (fake::Hit(Call::kWrite)) {
    if (f.lost_write) {
      lost.assign(n, '\0');
      buf = lost.data();
    } else if (!f.short_write) {
      return fake::Record(Call::kWrite, key, fake::FaultStatus());
    } else {
      want = n > f.short_by ? n - f.short_by : 0;
    }
  }
  if (handle == fake::kStdout) {
    g_result.out.append(buf, want);
  } else {
    auto it = fake::g_handles.find(handle);
    if (it == fake::g_handles.end() || it->second.access != Access::kWrite) {
      return fake::Record(Call::kWrite, key, kInvalidHandle);
    }
    std::string& bytes = it->second.file->bytes;
    unsigned long pos = it->second.pos;
    if (bytes.size() < pos + want) bytes.resize(pos + want);
    bytes.replace(pos, want, buf, want);
    it->second.pos += want;
  }
  *put = want;
  return fake::Record(Call::kWrite, key, status);
}

Status Truncate(Handle handle) {
  Status status = kDone;
  if (!fake::Fails(Call::kTruncate, &status)) {
    auto it = fake::g_handles.find(handle);
    if (it == fake::g_handles.end()) {
      status = kInvalidHandle;
    } else if (!it->second.file->device) {
      it->second.file->bytes.resize(it->second.pos);
    }
  }
  return fake::Record(Call::kTruncate, fake::NameOfHandle(handle), status);
}

Status Close(Handle handle) {
  std::string key = fake::NameOfHandle(handle);  // a copy: the handle goes
  Status status = kDone;
  fake::Fails(Call::kClose, &status);
  if (fake::g_handles.erase(handle) == 0 && status == kDone) status = kInvalidHandle;
  return fake::Record(Call::kClose, key, status);  // the handle is gone either way
}

Handle StandardOutput() { return fake::kStdout; }

}  // namespace platform
