// The program says in its debug output why a call of the system failed: at the very first start
// its memo file is not there yet, and the read that fails is reported with the system's error.
#include <atomic>
#include <cstring>

#include "run.h"

using namespace e2e;

namespace {

// The debug output of every process, heard as a monitor without a debugger hears it: the system
// copies each text into the shared buffer "DBWIN_BUFFER" (the writer's process id, then the text)
// once the monitor has said it is ready for one.
class DebugOutput {
 public:
  bool start() {
    buffer_ = KernelHandle(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER"));
    ready_ = KernelHandle(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY"));
    data_ = KernelHandle(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY"));
    if (!buffer_ || !ready_ || !data_) return false;
    view_ = MapViewOfFile(buffer_.get(), FILE_MAP_READ, 0, 0, 4096);
    if (!view_) return false;
    // A thread of its own (the toolchain's threads are the system's): the program waits for the
    // monitor at each text it writes.
    listener_ = KernelHandle(CreateThread(nullptr, 0, &DebugOutput::listener, this, 0, nullptr));
    return bool(listener_);
  }
  ~DebugOutput() {
    stop_ = true;
    if (listener_) WaitForSingleObject(listener_.get(), INFINITE);
    if (view_) UnmapViewOfFile(view_);
  }
  // Whether a process has written a text that contains `part`.
  bool heard(DWORD pid, const std::string& part) {
    AcquireSRWLockShared(&lock_);
    bool found = false;
    for (const auto& [from, text] : texts_) found |= from == pid && text.find(part) != std::string::npos;
    ReleaseSRWLockShared(&lock_);
    return found;
  }
  void print(DWORD pid) {
    AcquireSRWLockShared(&lock_);
    for (const auto& [from, text] : texts_)
      if (from == pid) note("debug output: " + text);
    ReleaseSRWLockShared(&lock_);
  }

 private:
  static DWORD WINAPI listener(void* self) {
    static_cast<DebugOutput*>(self)->listen();
    return 0;
  }
  void listen() {
    while (!stop_) {
      SetEvent(ready_.get());
      if (WaitForSingleObject(data_.get(), 100) != WAIT_OBJECT_0) continue;
      const auto* p = static_cast<const char*>(view_);
      DWORD pid = 0;
      std::memcpy(&pid, p, sizeof pid);
      const std::string text(p + sizeof pid, strnlen(p + sizeof pid, 4096 - sizeof pid));
      AcquireSRWLockExclusive(&lock_);
      texts_.emplace_back(pid, text);
      ReleaseSRWLockExclusive(&lock_);
    }
  }

  KernelHandle buffer_, ready_, data_, listener_;
  void* view_ = nullptr;
  std::atomic<bool> stop_{false};
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::pair<DWORD, std::string>> texts_;
};

void debug_output(Run& r) {
  DebugOutput output;
  if (!check(output.start(), "the driver hears the debug output of the processes")) return;
  if (!start_in_empty_folder(r)) return;
  const std::string want = "zel_vazu: CreateFileW " + narrow(r.data(L"zeltxt.dat")) + " failed: error 2";
  if (!check(eventually([&] { return output.heard(r.pid(), want); }, 10000),
             "the memo file's failed read is in the program's debug output, with the system's error (" + want + ")"))
    output.print(r.pid());
  r.quit(false);
}

ScenarioRegistration debug1(L"debug_output", debug_output);

}  // namespace
