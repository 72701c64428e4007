// Every file call of a whole session failing in turn. A scripted session (first start, two changes,
// a memo edit, today's copy, quit, a second start, a change) runs once without failures to count
// its system calls on files and to collect every version of the program's files; then once per
// call with that call failing as the system fails it. After each run every file of the program is
// absent or a whole version the program wrote, the program showed the failure's message and no
// other, and the next start works. The session and its checks are support/fault_sweep.h, shared with
// the sweep of the Win32 writer under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "support/fault_sweep.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;
using platform::memory::FileCall;
using platform::memory::MemoryPlatform;
using namespace sweep;

// The error the system gives for each call when it fails: a file held or denied, a full disk, the
// disk's own error, an entry gone between the listing and the look at it.
int system_error(FileCall call) {
  switch (call) {
    case FileCall::Open:
    case FileCall::Rename:
    case FileCall::MakeFolder:
    case FileCall::OpenFolder:
    case FileCall::Exists:
      return EACCES;
    case FileCall::Create:
    case FileCall::Write:
      return ENOSPC;
    case FileCall::EntryStat:
      return ENOENT;
    case FileCall::Stat:
    case FileCall::Read:
    case FileCall::Flush:
    case FileCall::Close:
    case FileCall::NextEntry:
      return EIO;
  }
  return EIO;
}

Doing doing(FileCall call) {
  switch (call) {
    case FileCall::Create:
    case FileCall::Write:
    case FileCall::Flush:
    case FileCall::Close:
    case FileCall::Rename:
      return Doing::Writing;
    case FileCall::MakeFolder:
      return Doing::MakingFolder;
    case FileCall::OpenFolder:
    case FileCall::NextEntry:
      return Doing::Listing;
    default:
      return Doing::Reading;
  }
}

const char* call_name(FileCall call) {
  static const char* const names[] = {"open",   "fstat", "read",    "create",  "write",      "fsync", "close",
                                      "rename", "mkdir", "opendir", "readdir", "stat entry", "exists"};
  return names[static_cast<int>(call)];
}

// Counts the calls and fails the one numbered `fail_at` (from 1; 0 fails none).
struct Injector {
  int fail_at = 0;
  int calls = 0;
  std::optional<std::pair<FileCall, std::string>> failed;
  std::map<FileCall, int> by_kind;

  int operator()(FileCall call, const std::string& path) {
    ++calls;
    ++by_kind[call];
    if (calls != fail_at) return 0;
    failed.emplace(call, path);
    return system_error(call);
  }
};

// A fresh folder in memory where the system has one (renaming over a file makes a disk's file system
// write the file out: the sweep's thousand writes would wait for the disk), else in the temporary
// folder.
fs::path sweep_folder() {
  static int counter = 0;
  std::error_code ec;
  const fs::path parent = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  return parent / ("zel_sweep_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
}

// The session on the POSIX writer, its calls failing as the injector says.
struct SessionRun {
  explicit SessionRun(int fail_at) { injector.fail_at = fail_at; }
  Injector injector;
  Session session{sweep_folder(), [this](MemoryPlatform& sys, bool faulty) {
                    // The flush is a call that may fail like any other, but the disk is not asked to
                    // wait for it.
                    sys.posix_files().flush_to_disk = false;
                    if (faulty) sys.posix_files().fault = std::ref(injector);
                  }};
};

TEST(FileFaultSweep, EveryFileCallOfASessionFailingLosesNothingAndShowsItsMessage) {
  SessionRun clean(0);
  clean.session.run();
  const int points = clean.injector.calls;
  ASSERT_GT(points, 50);
  // The session meets every kind of call but the failures' own (exists follows a failed read).
  for (FileCall call : {FileCall::Open, FileCall::Stat, FileCall::Read, FileCall::Create, FileCall::Write,
                        FileCall::Flush, FileCall::Close, FileCall::Rename, FileCall::MakeFolder, FileCall::OpenFolder,
                        FileCall::NextEntry, FileCall::EntryStat, FileCall::Exists})
    EXPECT_GT(clean.injector.by_kind[call], 0) << call_name(call);
  const Reference reference = reference_of(clean.session);
  for (const auto& problem : reference_problems(reference)) ADD_FAILURE() << problem;
  ASSERT_FALSE(HasFailure());

  for (int n = 1; n <= points; ++n) {
    SessionRun run(n);
    run.session.run();
    ASSERT_TRUE(run.injector.failed) << n;
    const auto& [call, path] = *run.injector.failed;
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(points) + ": " + call_name(call) + " " + path);
    for (const auto& problem : check_run(reference, run.session, {doing(call), path})) ADD_FAILURE() << problem;
  }
  RecordProperty("injection_points", points);
  std::cout << "[ sweep    ] " << points << " file calls failed in turn\n";
}

}  // namespace
}  // namespace zel::test
