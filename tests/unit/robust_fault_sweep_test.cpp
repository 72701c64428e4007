// Every file call of a whole session failing in turn. A scripted session (first start, two changes,
// a memo edit, today's copy, quit, a second start, a change) runs once without failures to count
// its system calls on files and to collect every version of the program's files; then once per
// call with that call failing as the system fails it. After each run every file of the program is
// absent or a whole version the program wrote, the program showed the failure's message and no
// other, and the next start works.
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
#include "memo/memo_record.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;
using platform::memory::FileCall;
using platform::memory::MemoryPlatform;

const std::string kFolderMade = "zelフォルダを作成しました";
const std::string kSettingsSaveFailed = "環境ファイルのセーブに失敗しました";
const std::string kMemoSaveFailed = "メモのセーブに失敗しました\r\nバックアップファイルを確認してください";
const std::string kMemoLoadFailed = "メモのロードに失敗しました\r\nバックアップファイルを確認してください";
const std::string kBackupFailed = "自動バックアップに失敗しました";
const std::string kQuit = "常駐が解除されますが本当に終了しますか？";

const std::string kMemoText = "買い物\r\n牛乳, 卵\r\n\r\n「特売」";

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

bool writes(FileCall call) {
  return call == FileCall::Create || call == FileCall::Write || call == FileCall::Flush || call == FileCall::Close ||
         call == FileCall::Rename;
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

// The files the program owns, by name in the data folder; the dated copy is today's.
const std::vector<std::string> kOwnedFiles = {"zel_vazu.dat", "zeltxt.dat", "zeltxt_backup.txt", "zeltxt261212.txt",
                                              "zel_vazu.bmp"};

// A fresh folder in memory where the system has one (renaming over a file makes a disk's file system
// write the file out: the sweep's thousand writes would wait for the disk), else in the temporary
// folder; removed at the end.
class SweepFolder {
 public:
  SweepFolder() {
    static int counter = 0;
    std::error_code ec;
    const fs::path parent = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    path_ = parent / ("zel_sweep_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    fs::remove_all(path_, ec);
    fs::create_directories(path_);
  }
  ~SweepFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  SweepFolder(const SweepFolder&) = delete;
  SweepFolder& operator=(const SweepFolder&) = delete;
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  fs::path path_;
};

// Each file's bytes, or nothing where it is absent.
using Snapshot = std::map<std::string, std::optional<std::string>>;

class SessionRun {
 public:
  explicit SessionRun(int fail_at) { injector.fail_at = fail_at; }

  SweepFolder folder;
  Injector injector;
  std::vector<std::string> messages;  // every box of the session, in order
  std::vector<Snapshot> snapshots;    // the owned files after each step

  std::unique_ptr<MemoryPlatform> sys;
  std::unique_ptr<zel_vazu> app;

  fs::path data(const std::string& name) const { return folder.path() / "zel" / name; }

  Snapshot snapshot() const {
    Snapshot s;
    for (const auto& name : kOwnedFiles) {
      if (fs::exists(data(name))) {
        const auto bytes = read_bytes(data(name));
        s[name] = std::string(bytes.begin(), bytes.end());
      } else {
        s[name] = std::nullopt;
      }
    }
    return s;
  }

  // A new process of the program on the folder; the calls go through the injector while `faulty`.
  void new_process(bool faulty) {
    collect_messages();
    app.reset();
    sys = std::make_unique<MemoryPlatform>(folder.str());
    sys->clock = {2026, 12, 12, 9, 30, 15, 0};
    sys->screen = {32, 24};
    // The flush is a call that may fail like any other, but the disk is not asked to wait for it.
    sys->posix_files().flush_to_disk = false;
    if (faulty) sys->posix_files().fault = std::ref(injector);
    app = std::make_unique<zel_vazu>(*sys);
    app->start();
  }

  void collect_messages() {
    if (!sys) return;
    for (const auto& m : sys->messages) messages.push_back(m.text);
    sys->messages.clear();
  }

  void step(const std::function<void()>& what) {
    what();
    snapshots.push_back(snapshot());
  }

  void run_session() {
    write_bytes(folder.path() / "a.bmp", make_bmp(8, 6, 0x0000FFu));
    write_bytes(folder.path() / "b.bmp", make_bmp(6, 8, 0x00FF00u));
    write_bytes(folder.path() / "c.bmp", make_bmp(7, 7, 0xFF0000u));
    snapshots.push_back(snapshot());
    step([&] { new_process(true); });
    step([&] { app->form1.Command3.user_click(); });
    step([&] { app->form1.Command3.user_click(); });
    step([&] {
      app->form1.Command5.user_click();
      app->memo.Text1.user_edit(kMemoText, 0, 0);
      app->memo.Command1.user_click();
    });
    step([&] {
      app->form1.Command5.user_click();
      app->memo.Command2.user_click();
      app->memo.Command1.user_click();
    });
    step([&] {
      sys->answers.push_back(platform::MsgResult::Ok);
      app->form1.Command1.user_click();
    });
    step([&] { new_process(true); });
    step([&] { app->form1.Command3.user_click(); });
    collect_messages();
  }
};

// The messages of `got` beyond those of `base`, and those of `base` missing from `got`.
void difference(std::vector<std::string> got, std::vector<std::string> base, std::vector<std::string>& extra,
                std::vector<std::string>& missing) {
  std::sort(got.begin(), got.end());
  std::sort(base.begin(), base.end());
  std::set_difference(got.begin(), got.end(), base.begin(), base.end(), std::back_inserter(extra));
  std::set_difference(base.begin(), base.end(), got.begin(), got.end(), std::back_inserter(missing));
}

struct Expected {
  std::set<std::string> may_add;     // messages the failure may add to the session's
  std::optional<std::string> shown;  // the one it must add
  bool may_drop_folder_made = false;
};

// What the failed call may show, by the file it served and what it did there.
Expected expected_for(FileCall call, const std::string& path, const std::string& program_folder) {
  const auto ends = [&](const std::string& tail) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  Expected e;
  if (call == FileCall::MakeFolder) {
    // The data folder not made on the first start: every save of that run fails for want of it,
    // the second start makes it.
    e.may_add = {kFolderMade, kBackupFailed, kMemoLoadFailed, kMemoSaveFailed, kSettingsSaveFailed};
    e.may_drop_folder_made = true;
  } else if (call == FileCall::OpenFolder || call == FileCall::NextEntry) {
    const std::string none =
        "画像がありません\r\nzel_vazu.exeのあるフォルダ… " + program_folder + " に\r\n壁紙にしたい画像を入れてください";
    e.may_add = {none};
    e.shown = none;
  } else if (ends("\\zel_vazu.dat")) {
    // Reading it for the start is quiet; reading it to keep its tail, or writing it, fails the save.
    e.may_add = {kSettingsSaveFailed};
    if (writes(call)) e.shown = kSettingsSaveFailed;
  } else if (ends("\\zeltxt.dat")) {
    if (writes(call)) {
      e.may_add = {kMemoSaveFailed};
      e.shown = kMemoSaveFailed;
    } else {
      e.may_add = {kBackupFailed, kMemoLoadFailed};
    }
  } else if (ends("\\zeltxt_backup.txt")) {
    e.may_add = {kBackupFailed};
    e.shown = kBackupFailed;
  }
  // The dated copy, the bitmap, a picture and a listed entry fail quietly.
  return e;
}

TEST(FileFaultSweep, EveryFileCallOfASessionFailingLosesNothingAndShowsItsMessage) {
  SessionRun clean(0);
  clean.run_session();
  const int points = clean.injector.calls;
  ASSERT_GT(points, 50);
  // The session meets every kind of call but the failures' own (exists follows a failed read).
  for (FileCall call : {FileCall::Open, FileCall::Stat, FileCall::Read, FileCall::Create, FileCall::Write,
                        FileCall::Flush, FileCall::Close, FileCall::Rename, FileCall::MakeFolder, FileCall::OpenFolder,
                        FileCall::NextEntry, FileCall::EntryStat, FileCall::Exists})
    EXPECT_GT(clean.injector.by_kind[call], 0) << call_name(call);
  EXPECT_EQ(std::count(clean.messages.begin(), clean.messages.end(), kQuit), 1);

  // Every version of each file the clean session left at the end of a step.
  std::map<std::string, std::set<std::string>> versions;
  for (const auto& s : clean.snapshots)
    for (const auto& [name, bytes] : s)
      if (bytes) versions[name].insert(*bytes);
  ASSERT_EQ(versions["zel_vazu.bmp"].size(), 3u);  // each picture drawn
  ASSERT_EQ(versions["zel_vazu.dat"].size(), 3u);  // each position stored
  for (const auto& name : kOwnedFiles) ASSERT_FALSE(versions[name].empty()) << name;

  for (int n = 1; n <= points; ++n) {
    SessionRun run(n);
    run.run_session();
    ASSERT_TRUE(run.injector.failed) << n;
    const auto& [call, path] = *run.injector.failed;
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(points) + ": " + call_name(call) + " " + path);

    // Whole files only, and nothing left beside them.
    for (const auto& s : run.snapshots) {
      for (const auto& [name, bytes] : s) {
        if (bytes) {
          EXPECT_TRUE(versions[name].count(*bytes)) << name << " is no version the program wrote";
        }
      }
    }
    if (fs::exists(run.folder.path() / "zel")) {
      for (const auto& entry : fs::directory_iterator(run.folder.path() / "zel")) {
        EXPECT_TRUE(std::count(kOwnedFiles.begin(), kOwnedFiles.end(), entry.path().filename().string()))
            << entry.path().filename();
      }
    }

    // The failure's message, and no other.
    const Expected e = expected_for(call, path, run.folder.str());
    std::vector<std::string> extra, missing;
    difference(run.messages, clean.messages, extra, missing);
    for (const auto& m : extra) EXPECT_TRUE(e.may_add.count(m)) << "shown: " << m;
    if (e.shown) {
      EXPECT_EQ(std::count(extra.begin(), extra.end(), *e.shown), 1) << "not shown: " << *e.shown;
    }
    for (const auto& m : missing) {
      EXPECT_TRUE(e.may_drop_folder_made && m == kFolderMade) << "no longer shown: " << m;
    }

    // The next start, without failures, reads what is there: the memo when its file is there, and
    // says so when it is not (the data folder could not be made on the first start).
    const std::size_t before = run.messages.size();
    run.new_process(false);
    run.collect_messages();
    const std::vector<std::string> next(run.messages.begin() + static_cast<std::ptrdiff_t>(before), run.messages.end());
    EXPECT_FALSE(run.sys->ended);
    EXPECT_TRUE(fs::exists(run.data("zel_vazu.bmp")));
    if (fs::exists(run.data("zeltxt.dat"))) {
      EXPECT_TRUE(next.empty()) << next[0];
      EXPECT_EQ(run.app->memo.Text1.text(), kMemoText);
      EXPECT_TRUE(run.app->memo.window.visible());
    } else {
      EXPECT_EQ(next, (std::vector<std::string>{kBackupFailed, kMemoLoadFailed}));
    }
  }
  RecordProperty("injection_points", points);
  std::cout << "[ sweep    ] " << points << " file calls failed in turn\n";
}

}  // namespace
}  // namespace zel::test
