// The file fault sweep on the Windows program's file writer (win32_files.cpp, as the exe has it),
// under a real Windows API: the sweep's session (support/fault_sweep.h) on the in-memory platform,
// its files through Win32Files, each system call behind them failing in turn with the error Windows
// gives for it.
//
//   win32_fault_sweep FOLDER   runs the sweep in fresh folders under FOLDER; prints every problem
//                              and the number of calls failed, exits 1 on any problem
// The program's headers come before <windows.h>, which defines some of their names as macros.
#include "support/fault_sweep.h"

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>

using zel::platform::win32::narrow;
using zel::platform::win32::Win32FileCall;
using zel::platform::win32::Win32Files;
using namespace zel::test::sweep;

namespace {

// The error Windows gives for each call when it fails: a file another program holds without
// sharing, rights that deny, a full disk, a folder gone.
std::uint32_t system_error(Win32FileCall call) {
  switch (call) {
    case Win32FileCall::Open:
      return ERROR_SHARING_VIOLATION;
    case Win32FileCall::Write:
    case Win32FileCall::Flush:
      return ERROR_DISK_FULL;
    case Win32FileCall::List:
    case Win32FileCall::NextEntry:
      return ERROR_PATH_NOT_FOUND;
    case Win32FileCall::Size:
    case Win32FileCall::Read:
    case Win32FileCall::Create:
    case Win32FileCall::Replace:
    case Win32FileCall::Probe:
    case Win32FileCall::MakeFolder:
    case Win32FileCall::Exists:
      return ERROR_ACCESS_DENIED;
  }
  return ERROR_ACCESS_DENIED;
}

Doing doing(Win32FileCall call) {
  switch (call) {
    case Win32FileCall::Create:
    case Win32FileCall::Write:
    case Win32FileCall::Flush:
    case Win32FileCall::Replace:
    case Win32FileCall::Probe:
      return Doing::Writing;
    case Win32FileCall::MakeFolder:
      return Doing::MakingFolder;
    case Win32FileCall::List:
    case Win32FileCall::NextEntry:
      return Doing::Listing;
    default:
      return Doing::Reading;
  }
}

const char* call_name(Win32FileCall call) {
  static const char* const names[] = {"CreateFileW (read)", "GetFileSizeEx",    "ReadFile",      "CreateFileW (write)",
                                      "WriteFile",          "FlushFileBuffers", "MoveFileExW",   "CreateFileW (probe)",
                                      "CreateDirectoryW",   "FindFirstFileExW", "FindNextFileW", "GetFileAttributesW"};
  return names[static_cast<int>(call)];
}

// Counts the calls and fails the one numbered `fail_at` (from 1; 0 fails none). A replacement
// denied is denied for good, as rights or a read-only file deny it: the look at the target that
// follows is denied too (it happens only after a denial, so it is no call of its own to fail).
struct Injector {
  int fail_at = 0;
  int calls = 0;
  std::optional<std::pair<Win32FileCall, std::string>> failed;
  std::map<Win32FileCall, int> by_kind;

  std::uint32_t operator()(Win32FileCall call, const std::string& path) {
    if (call == Win32FileCall::Probe)
      return failed && failed->first == Win32FileCall::Replace && failed->second == path ? ERROR_ACCESS_DENIED : 0;
    ++calls;
    ++by_kind[call];
    if (calls != fail_at) return 0;
    failed.emplace(call, path);
    return system_error(call);
  }
};

struct SessionRun {
  SessionRun(const std::string& parent, int fail_at) : session(parent + "\\" + std::to_string(fail_at), setup()) {
    injector.fail_at = fail_at;
  }
  Injector injector;
  Win32Files files;
  Session session;

 private:
  Session::Files setup() {
    return [this](zel::platform::memory::MemoryPlatform& sys, bool faulty) {
      files.fault = nullptr;
      if (faulty) files.fault = std::ref(injector);
      sys.use_files(files);
    };
  }
};

int sweep(const std::string& parent) {
  CreateDirectoryW(zel::platform::win32::widen(parent).c_str(), nullptr);
  int failed = 0;
  const auto problem = [&](const std::string& where, const std::string& what) {
    ++failed;
    std::printf("FAIL %s: %s\n", where.c_str(), what.c_str());
  };
  SessionRun clean(parent, 0);
  clean.session.run();
  const int points = clean.injector.calls;
  for (Win32FileCall call :
       {Win32FileCall::Open, Win32FileCall::Size, Win32FileCall::Read, Win32FileCall::Create, Win32FileCall::Write,
        Win32FileCall::Flush, Win32FileCall::Replace, Win32FileCall::MakeFolder, Win32FileCall::List,
        Win32FileCall::NextEntry, Win32FileCall::Exists}) {
    std::printf("# %-20s %d calls\n", call_name(call), clean.injector.by_kind[call]);
    if (clean.injector.by_kind[call] == 0 && call != Win32FileCall::Exists)
      problem("the clean session", std::string("no call of ") + call_name(call));
  }
  const Reference reference = reference_of(clean.session);
  for (const auto& p : reference_problems(reference)) problem("the clean session", p);
  if (failed) return 1;

  for (int n = 1; n <= points; ++n) {
    SessionRun run(parent, n);
    run.session.run();
    if (!run.injector.failed) {
      problem("call " + std::to_string(n), "the session made fewer calls");
      continue;
    }
    const auto& [call, path] = *run.injector.failed;
    const std::string where =
        "call " + std::to_string(n) + " of " + std::to_string(points) + ": " + call_name(call) + " " + path;
    for (const auto& p : check_run(reference, run.session, {doing(call), path})) problem(where, p);
  }
  std::printf("%d file calls failed in turn: %s\n", points, failed ? "FAILED" : "all passed");
  std::fflush(stdout);
  RemoveDirectoryW(zel::platform::win32::widen(parent).c_str());
  return failed ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2) return sweep(narrow(argv[1]));
  std::fprintf(stderr, "usage: win32_fault_sweep FOLDER\n");
  return 2;
}
