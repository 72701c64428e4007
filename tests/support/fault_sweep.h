// The file fault sweep's session and its checks, one for every writer swept: the POSIX one in the
// unit tests, the Win32 one under Wine (tests/crash/win32/fault_sweep.cpp). A scripted session
// (first start, two changes, a memo edit, today's copy, quit, a second start, a change) runs on the
// in-memory platform with the writer's files; a sweep runs it once without failures to count its
// calls and to collect every version of the program's files, then once per call with that call
// failing. After each run every file of the program is absent or a whole version the program
// wrote, the program showed the failure's message and no other, and the next start works.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/zel_vazu.h"
#include "platform/memory/memory_platform.h"
#include "support/bmp_file.h"

namespace zel::test::sweep {

namespace fs = std::filesystem;
using platform::memory::MemoryPlatform;

inline const std::string kFolderMade = "zelフォルダを作成しました";
inline const std::string kSettingsSaveFailed = "環境ファイルのセーブに失敗しました";
inline const std::string kMemoSaveFailed = "メモのセーブに失敗しました\r\nバックアップファイルを確認してください";
inline const std::string kMemoLoadFailed = "メモのロードに失敗しました\r\nバックアップファイルを確認してください";
inline const std::string kBackupFailed = "自動バックアップに失敗しました";
inline const std::string kQuit = "常駐が解除されますが本当に終了しますか？";

inline const std::string kMemoText = "買い物\r\n牛乳, 卵\r\n\r\n「特売」";

// The files the program owns, by name in the data folder; the dated copy is today's.
inline const std::vector<std::string> kOwnedFiles = {"zel_vazu.dat", "zeltxt.dat", "zeltxt_backup.txt",
                                                     "zeltxt261212.txt", "zel_vazu.bmp"};

// What the failed call was doing, whatever the writer calls it.
enum class Doing {
  Reading,       // opening, sizing or reading a file, or asking whether a path is there
  Writing,       // creating, writing, flushing or putting in place a file's new version
  MakingFolder,  // making the data folder
  Listing,       // listing the program folder
};

struct FailedCall {
  Doing doing;
  std::string path;  // the program's path the call served
};

// A fresh folder at `path`, removed at the end.
class SweepFolder {
 public:
  explicit SweepFolder(fs::path path) : path_(std::move(path)) {
    std::error_code ec;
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

inline void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Each file's bytes, or nothing where it is absent.
using Snapshot = std::map<std::string, std::optional<std::string>>;

// The session on a folder. `files` sets up a new process's platform: the writer under test, its
// calls going through the test's failures while `faulty`.
class Session {
 public:
  using Files = std::function<void(MemoryPlatform&, bool faulty)>;
  Session(fs::path folder, Files files) : folder(std::move(folder)), files_(std::move(files)) {}

  SweepFolder folder;
  std::vector<std::string> messages;  // every box of the session, in order
  std::vector<Snapshot> snapshots;    // the owned files after each step
  std::unique_ptr<MemoryPlatform> sys;
  std::unique_ptr<zel_vazu> app;

  fs::path data(const std::string& name) const { return folder.path() / "zel" / name; }

  Snapshot snapshot() const {
    Snapshot s;
    for (const auto& name : kOwnedFiles) {
      std::error_code ec;
      if (fs::exists(data(name), ec))
        s[name] = read_file(data(name));
      else
        s[name] = std::nullopt;
    }
    return s;
  }

  // A new process of the program on the folder.
  void new_process(bool faulty) {
    collect_messages();
    app.reset();
    sys = std::make_unique<MemoryPlatform>(folder.str());
    sys->clock = {2026, 12, 12, 9, 30, 15, 0};
    sys->screen = {32, 24};
    files_(*sys, faulty);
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

  void run() {
    write_file(folder.path() / "a.bmp", flat_bmp24_file(8, 6, 0x0000FFu));
    write_file(folder.path() / "b.bmp", flat_bmp24_file(6, 8, 0x00FF00u));
    write_file(folder.path() / "c.bmp", flat_bmp24_file(7, 7, 0xFF0000u));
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

 private:
  Files files_;
};

// What the session without failures left: its messages and every version of each file at the end
// of a step.
struct Reference {
  std::vector<std::string> messages;
  std::map<std::string, std::set<std::string>> versions;
};

inline Reference reference_of(const Session& clean) {
  Reference r{clean.messages, {}};
  for (const auto& s : clean.snapshots)
    for (const auto& [name, bytes] : s)
      if (bytes) r.versions[name].insert(*bytes);
  return r;
}

// What the clean session must have shown for the sweep to mean anything: the quit's question once,
// each picture drawn, each position stored, every file written. Empty when so.
inline std::vector<std::string> reference_problems(const Reference& r) {
  std::vector<std::string> problems;
  if (std::count(r.messages.begin(), r.messages.end(), kQuit) != 1) problems.push_back("the quit not asked once");
  const auto count = [&](const std::string& name) { return r.versions.count(name) ? r.versions.at(name).size() : 0; };
  if (count("zel_vazu.bmp") != 3) problems.push_back("not three bitmaps: " + std::to_string(count("zel_vazu.bmp")));
  if (count("zel_vazu.dat") != 3) problems.push_back("not three settings: " + std::to_string(count("zel_vazu.dat")));
  for (const auto& name : kOwnedFiles)
    if (count(name) == 0) problems.push_back(name + " never written");
  return problems;
}

struct Expected {
  std::set<std::string> may_add;     // messages the failure may add to the session's
  std::optional<std::string> shown;  // the one it must add
  bool may_drop_folder_made = false;
};

// What the failed call may show, by the file it served and what it did there.
inline Expected expected_for(const FailedCall& failed, const std::string& program_folder) {
  const std::string& path = failed.path;
  const auto ends = [&](const std::string& tail) {
    return path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  };
  const bool writing = failed.doing == Doing::Writing;
  Expected e;
  if (failed.doing == Doing::MakingFolder) {
    // The data folder not made on the first start: every save of that run fails for want of it,
    // the second start makes it.
    e.may_add = {kFolderMade, kBackupFailed, kMemoLoadFailed, kMemoSaveFailed, kSettingsSaveFailed};
    e.may_drop_folder_made = true;
  } else if (failed.doing == Doing::Listing) {
    const std::string none =
        "画像がありません\r\nzel_vazu.exeのあるフォルダ… " + program_folder + " に\r\n壁紙にしたい画像を入れてください";
    e.may_add = {none};
    e.shown = none;
  } else if (ends("\\zel_vazu.dat")) {
    // Reading it for the start is quiet; reading it to keep its tail, or writing it, fails the save.
    e.may_add = {kSettingsSaveFailed};
    if (writing) e.shown = kSettingsSaveFailed;
  } else if (ends("\\zeltxt.dat")) {
    if (writing) {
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

// The checks after a run whose call `failed` failed, then the next start without failures (on the
// run's folder): what went wrong, empty when nothing did.
inline std::vector<std::string> check_run(const Reference& clean, Session& run, const FailedCall& failed) {
  std::vector<std::string> problems;
  // Whole files only, and nothing left beside them.
  for (const auto& s : run.snapshots)
    for (const auto& [name, bytes] : s)
      if (bytes && !(clean.versions.count(name) && clean.versions.at(name).count(*bytes)))
        problems.push_back(name + " is no version the program wrote");
  std::error_code ec;
  if (fs::exists(run.folder.path() / "zel", ec)) {
    for (const auto& entry : fs::directory_iterator(run.folder.path() / "zel", ec)) {
      const std::string name = entry.path().filename().string();
      if (!std::count(kOwnedFiles.begin(), kOwnedFiles.end(), name)) problems.push_back("left beside them: " + name);
    }
  }

  // The failure's message, and no other.
  const Expected e = expected_for(failed, run.folder.str());
  std::vector<std::string> got = run.messages, base = clean.messages, extra, missing;
  std::sort(got.begin(), got.end());
  std::sort(base.begin(), base.end());
  std::set_difference(got.begin(), got.end(), base.begin(), base.end(), std::back_inserter(extra));
  std::set_difference(base.begin(), base.end(), got.begin(), got.end(), std::back_inserter(missing));
  for (const auto& m : extra)
    if (!e.may_add.count(m)) problems.push_back("shown: " + m);
  if (e.shown && std::count(extra.begin(), extra.end(), *e.shown) != 1) problems.push_back("not shown: " + *e.shown);
  for (const auto& m : missing)
    if (!(e.may_drop_folder_made && m == kFolderMade)) problems.push_back("no longer shown: " + m);

  // The next start, without failures, reads what is there: the memo when its file is there, and
  // says so when it is not (the data folder could not be made on the first start).
  const std::size_t before = run.messages.size();
  run.new_process(false);
  run.collect_messages();
  const std::vector<std::string> next(run.messages.begin() + static_cast<std::ptrdiff_t>(before), run.messages.end());
  if (run.sys->ended) problems.push_back("the next start ended the program");
  if (!fs::exists(run.data("zel_vazu.bmp"), ec)) problems.push_back("no bitmap after the next start");
  if (fs::exists(run.data("zeltxt.dat"), ec)) {
    if (!next.empty()) problems.push_back("the next start showed: " + next[0]);
    if (run.app->memo.Text1.text() != kMemoText) problems.push_back("the next start's memo is not the memo saved");
    if (!run.app->memo.window.visible()) problems.push_back("the next start showed no memo");
  } else if (next != std::vector<std::string>{kBackupFailed, kMemoLoadFailed}) {
    problems.push_back("the next start without a memo file did not say so");
  }
  return problems;
}

}  // namespace zel::test::sweep
