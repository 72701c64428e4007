// A hostile environment on the in-memory platform: a program folder that cannot be written, a data
// folder deleted while the program runs, a picture removed between the listing and its loading,
// ten thousand files, names outside the code page, settings and memo files that are folders, huge,
// or junk, and writes that fail half-way. The program says what its messages say and goes on.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "harness.h"
#include "memo/memo_record.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;
using platform::MsgResult;

const std::string kFolderMade = "zelフォルダを作成しました";
const std::string kSettingsSaveFailed = "環境ファイルのセーブに失敗しました";
const std::string kMemoSaveFailed = "メモのセーブに失敗しました\r\nバックアップファイルを確認してください";
const std::string kMemoLoadFailed = "メモのロードに失敗しました\r\nバックアップファイルを確認してください";
const std::string kBackupFailed = "自動バックアップに失敗しました";
const std::string kNoMemo = "メモがありません";

class EnvironmentTest : public ProgramTest {
 protected:
  std::string text_of(const fs::path& p) {
    const auto b = read_bytes(p);
    return {b.begin(), b.end()};
  }
  void quit(zel_vazu& z) {
    sys.answers.push_back(MsgResult::Ok);
    z.form1.Command1.user_click();
    ASSERT_TRUE(sys.ended);
    sys.messages.erase(sys.messages.begin());  // the question itself, not counted below
  }
  std::vector<std::string> messages_since(std::size_t from) const {
    std::vector<std::string> t;
    for (std::size_t k = from; k < sys.messages.size(); ++k) t.push_back(sys.messages[k].text);
    return t;
  }
  std::vector<std::string> leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() == ".tmp") names.push_back(e.path().filename().string());
    }
    return names;
  }
};

// A program folder the user may not write to: the data folder cannot be made. The start goes on
// quietly past the settings and the wallpaper, reports the memo's two failures, and the quit reports
// the two saves that cannot be made.
TEST_F(EnvironmentTest, AReadOnlyProgramFolderAtTheFirstStart) {
  picture("a.bmp", 8, 8, 0xFF);
  sys.posix_files().fail_make_folder = true;
  sys.posix_files().fail_writes = true;
  auto& z = start();
  EXPECT_TRUE(z.running());
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kBackupFailed, kMemoLoadFailed}));
  EXPECT_TRUE(sys.memory_calls().wallpaper.empty());  // the bitmap could not be written
  EXPECT_EQ(sys.pictures_loaded.size(), 1u);
  EXPECT_FALSE(fs::exists(folder.path() / "zel"));

  z.form1.Command3.user_click();  // a change on demand: the same quiet end
  EXPECT_TRUE(sys.memory_calls().wallpaper.empty());
  EXPECT_EQ(sys.messages.size(), 2u);

  sys.messages.clear();
  quit(z);
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kSettingsSaveFailed, kMemoSaveFailed}));
  EXPECT_FALSE(sys.memory_calls().tray_icon_present());
}

// The data folder deleted under the running program: the next change cannot write the bitmap and
// sets no wallpaper; the next writing of the settings file says it failed. Nothing makes the folder
// again behind the user's back.
TEST_F(EnvironmentTest, TheDataFolderDeletedWhileTheProgramRuns) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFF);
  picture("b.bmp", 8, 8, 0xFF00);
  auto& z = start();
  sys.messages.clear();
  const std::size_t wallpapers = sys.memory_calls().wallpaper.size();
  ASSERT_EQ(wallpapers, 1u);
  fs::remove_all(folder.path() / "zel");

  z.form1.Command3.user_click();
  EXPECT_TRUE(z.running());
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), wallpapers);
  EXPECT_TRUE(sys.messages.empty());

  // The timed change takes the same road.
  z.form1.HScroll1.set_value(1);
  z.form1.Option1.set_value(true);
  for (int s = 0; s < 200; ++s) {
    sys.advance(1);
    z.Timer1_Timer();
  }
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), wallpapers);
  EXPECT_TRUE(sys.messages.empty());

  z.save_dat();
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kSettingsSaveFailed}));
  z.memo.Text1.set_text("still here");
  z.save_txt();
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kSettingsSaveFailed, kMemoSaveFailed}));
  EXPECT_FALSE(fs::exists(folder.path() / "zel"));
  EXPECT_EQ(z.memo.Text1.text(), "still here");
}

// A picture removed after the folder was listed and before it is loaded: that change ends like any
// picture that does not load, and the next one moves past it.
TEST_F(EnvironmentTest, APictureRemovedBetweenTheListingAndTheLoading) {
  earlier_run();
  picture("a.bmp", 8, 8, 0x0000FF);
  picture("b.bmp", 8, 8, 0x00FF00);
  picture("c.bmp", 8, 8, 0xFF0000);
  auto& z = make();
  z.i = -1;
  z.vazu_c();  // a.bmp
  const auto shown = read_bytes(data("zel_vazu.bmp"));
  const auto settings = read_bytes(data("zel_vazu.dat"));
  sys.posix_files().after_list = [this](const std::string&) {
    fs::remove(folder.path() / "b.bmp");
    sys.posix_files().after_list = nullptr;
  };
  z.vazu_c();  // listed with b.bmp, which is gone by the time it is loaded
  EXPECT_EQ(z.i, 1);
  EXPECT_EQ(sys.pictures_loaded.back(), folder.str() + "\\b.bmp");
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 1u);
  EXPECT_EQ(read_bytes(data("zel_vazu.bmp")), shown);
  EXPECT_EQ(read_bytes(data("zel_vazu.dat")), settings);
  EXPECT_TRUE(sys.messages.empty());
  z.vazu_c();  // the list is now a, c: the next position is beyond it and wraps to a.bmp
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 2u);
  z.vazu_c();
  EXPECT_EQ(sys.pictures_loaded.back(), folder.str() + "\\c.bmp");
  EXPECT_EQ(bmp_pixel(read_bytes(data("zel_vazu.bmp")), 32, 24), 0xFF0000u);
}

// Ten thousand files in the folder, pictures and others: a change still takes the next picture in
// name order, and a random one stays within the list.
TEST_F(EnvironmentTest, TenThousandFilesInTheFolder) {
  earlier_run();
  const auto one = make_bmp(4, 4, 0x00FF00u);
  write_bytes(folder.path() / "model.bmp", one);
  char name[32];
  for (int k = 0; k < 9000; ++k) {
    std::snprintf(name, sizeof name, "p%05d.bmp", k);
    fs::create_hard_link(folder.path() / "model.bmp", folder.path() / name);
  }
  for (int k = 0; k < 1000; ++k) {
    std::snprintf(name, sizeof name, "note%04d.txt", k);
    fs::create_hard_link(folder.path() / "model.bmp", folder.path() / name);
  }
  auto& z = make();
  z.i = 4999;
  z.vazu_c();
  EXPECT_EQ(z.i, 5000);
  EXPECT_EQ(sys.pictures_loaded.back(), folder.str() + "\\p04999.bmp");  // "model.bmp" sorts first
  EXPECT_EQ(z.File1.list_count(), 9001);
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 1u);
  z.i = 9000;
  z.vazu_c();
  EXPECT_EQ(z.i, 0);
  EXPECT_EQ(sys.pictures_loaded.back(), folder.str() + "\\model.bmp");
  z.form1.Option4.set_value(true);
  for (int k = 0; k < 20; ++k) {
    z.vazu_c();
    EXPECT_GE(z.i, 0);
    EXPECT_LT(z.i, 9001);
  }
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 22u);
  EXPECT_TRUE(sys.messages.empty());
}

// Everything named outside code page 932: the program folder, the pictures, the memo's text. The
// first start, changes, saving, and a second start that reads it all back.
TEST(NamesOutsideTheCodePage, FolderPicturesAndMemoSurviveTwoRuns) {
  TempFolder parent;
  const fs::path dir = parent.path() / "壁紙の写真🎉 Ω";
  fs::create_directories(dir);
  write_bytes(dir / "夕焼け😀.bmp", make_bmp(8, 8, 0x0000FFu));
  write_bytes(dir / "桜🌸.bmp", make_bmp(8, 8, 0x00FF00u));
  const std::string memo = "買い物🛒\r\n牛乳、卵 \"特売\" ✓";
  {
    platform::memory::MemoryPlatform sys(dir.string());
    sys.screen = {64, 48};
    zel_vazu z(sys);
    z.start();
    std::vector<std::string> texts;
    for (const auto& m : sys.messages) texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{kFolderMade, kBackupFailed, kMemoLoadFailed}));
    ASSERT_EQ(sys.memory_calls().wallpaper.size(), 1u);
    EXPECT_EQ(sys.memory_calls().wallpaper[0].path, dir.string() + "\\zel\\zel_vazu.bmp");
    EXPECT_TRUE(sys.memory_calls().wallpaper[0].wide);
    EXPECT_EQ(sys.pictures_loaded.back(), dir.string() + "\\桜🌸.bmp");  // the start moves on to the second
    z.form1.Command3.user_click();
    EXPECT_EQ(sys.pictures_loaded.back(), dir.string() + "\\夕焼け😀.bmp");
    EXPECT_EQ(sys.memory_calls().wallpaper.size(), 2u);
    z.memo.Text1.set_text(memo);
    z.bg_col = 0x00123456;
    sys.answers.push_back(MsgResult::Ok);
    z.form1.Command1.user_click();
    EXPECT_EQ(sys.messages.size(), 4u);  // the question only
  }
  {
    platform::memory::MemoryPlatform sys(dir.string());
    sys.screen = {64, 48};
    zel_vazu z(sys);
    z.start();
    EXPECT_TRUE(sys.messages.empty()) << sys.messages[0].text;
    EXPECT_EQ(z.memo.Text1.text(), memo);
    EXPECT_EQ(*z.bg_col, 0x00123456u);
    EXPECT_EQ(z.i, 1);  // 0 was stored; the start moved on
    EXPECT_EQ(read_bytes(dir / "zel" / "zeltxt_backup.txt"), memo_record::encode(sys, memo));
  }
}

// The settings file that is huge or junk. (A folder in its place, a short file and a missing one
// are the settings file's own tests.)
TEST_F(EnvironmentTest, AHugeSparseSettingsFileIsReadQuietlyAndKeptWhole) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFF);
  {
    std::ofstream f(data("zel_vazu.dat"), std::ios::binary);
    const std::int32_t fields[10] = {0, 7, 60, 0, 60, 1, 2, 3, 1, 0};
    f.write(reinterpret_cast<const char*>(fields), sizeof fields);
  }
  fs::resize_file(data("zel_vazu.dat"), 50u << 20);  // 50 MB, a hole after the ten values
  auto& z = start();
  EXPECT_EQ(z.count_t, 7);
  EXPECT_EQ(*z.bg_col, 0x030201u);
  EXPECT_EQ(message_texts(), (std::vector<std::string>{kBackupFailed, kMemoLoadFailed}));
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 1u);
  // The change wrote the values and kept the bytes beyond them.
  EXPECT_EQ(fs::file_size(data("zel_vazu.dat")), 50u << 20);
}

TEST_F(EnvironmentTest, JunkForSettingsAndMemoNeverStopsTheProgram) {
  std::mt19937 rng(20261212);
  for (int round = 0; round < 20; ++round) {
    TempFolder f;
    platform::memory::MemoryPlatform p(f.str());
    p.screen = {64, 48};
    write_bytes(f.path() / "a.bmp", make_bmp(8, 8, 0xFFu));
    fs::create_directories(f.path() / "zel");
    std::vector<std::uint8_t> junk(1 + rng() % 4096);
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    write_bytes(f.path() / "zel" / "zel_vazu.dat", junk);
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    if (round % 2) junk[0] = '"';
    write_bytes(f.path() / "zel" / "zeltxt.dat", junk);
    zel_vazu z(p);
    z.start();
    EXPECT_TRUE(z.running());
    EXPECT_GE(z.count_t2, 1);
    EXPECT_LE(z.count_t2, 180);
    // The memo: read as the plain reader reads it, and backed up; nothing else is said.
    for (const auto& m : p.messages) {
      EXPECT_TRUE(m.text == kNoMemo || m.text.starts_with("メモがこわれています")) << m.text;
    }
    if (p.messages.empty()) {
      EXPECT_TRUE(fs::exists(f.path() / "zel" / "zeltxt_backup.txt"));
    }
    EXPECT_EQ(p.memory_calls().wallpaper.size(), 1u);
    p.answers.push_back(MsgResult::Ok);
    z.form1.Command1.user_click();
    EXPECT_TRUE(p.ended);
    EXPECT_GE(fs::file_size(f.path() / "zel" / "zel_vazu.dat"), 40u);
  }
}

// The memo file as a folder, as a huge sparse file holding a record at its start, and as megabytes
// of zero bytes (one unquoted field that runs to the end of the file).
TEST_F(EnvironmentTest, AMemoFileThatIsAFolder) {
  earlier_run();
  fs::create_directories(data("zeltxt.dat") / "inside");
  auto& z = start();
  EXPECT_EQ(message_texts(), (std::vector<std::string>{"画像がありません\r\nzel_vazu.exeのあるフォルダ… " +
                                                           folder.str() + " に\r\n壁紙にしたい画像を入れてください",
                                                       kBackupFailed, kMemoLoadFailed}));
  sys.messages.clear();
  z.memo.Text1.set_text("typed");
  quit(z);
  // The memo file is there but cannot be read: what was typed goes to a file of its own.
  const std::string own = folder.str() + "\\zel\\zeltxt_new261212_093015.txt";
  EXPECT_EQ(message_texts(),
            (std::vector<std::string>{"メモのファイルが読めないため\r\nメモを次のファイルに保存しました\r\n" + own}));
  EXPECT_EQ(text_of(data("zeltxt_new261212_093015.txt")), "\"typed\"\r\n");
  EXPECT_TRUE(fs::is_directory(data("zeltxt.dat") / "inside"));
  EXPECT_TRUE(leftovers(folder.path() / "zel").empty());
}

TEST_F(EnvironmentTest, AHugeSparseMemoFileWithARecordAtItsStart) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFF);
  write_bytes(data("zeltxt.dat"), {'"', 'h', 'i', '"', '\r', '\n'});
  fs::resize_file(data("zeltxt.dat"), 50u << 20);
  auto& z = start();
  EXPECT_EQ(z.memo.Text1.text(), "hi");
  EXPECT_TRUE(sys.messages.empty());
  EXPECT_EQ(text_of(data("zeltxt_backup.txt")), "\"hi\"\r\n");
  z.save_txt();
  EXPECT_EQ(text_of(data("zeltxt.dat")), "\"hi\"\r\n");  // replaced whole
}

TEST_F(EnvironmentTest, MegabytesOfZeroBytesAsTheMemo) {
  earlier_run();
  write_bytes(data("zeltxt.dat"), std::vector<std::uint8_t>(4u << 20, 0));
  auto& z = start();
  EXPECT_TRUE(z.running());
  EXPECT_EQ(z.memo.Text1.text(), std::string(4u << 20, '\0'));
  EXPECT_EQ(fs::file_size(data("zeltxt_backup.txt")), (4u << 20) + 4);  // quoted, CR LF
  for (const auto& m : sys.messages) EXPECT_EQ(m.text.find("メモ"), std::string::npos) << m.text;
}

// Writes that fail half-way, the file size limit reached after some bytes went out: each file keeps
// its old content, the right message is shown, and no temporary file is left.
TEST_F(EnvironmentTest, WritesThatFailHalfWayLeaveTheOldFiles) {
  earlier_run();
  picture("a.bmp", 64, 48, 0x0000FF);
  picture("b.bmp", 64, 48, 0x00FF00);
  auto& z = start();
  z.memo.Text1.set_text("old memo");
  z.save_txt();
  sys.messages.clear();
  const auto old_memo = read_bytes(data("zeltxt.dat"));
  const auto old_bitmap = read_bytes(data("zel_vazu.bmp"));
  const auto old_settings = read_bytes(data("zel_vazu.dat"));
  ASSERT_EQ(old_settings.size(), 40u);
  const std::size_t wallpapers = sys.memory_calls().wallpaper.size();

  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const rlimit small{30, saved.rlim_max};  // fewer bytes than any of the three files
  ::setrlimit(RLIMIT_FSIZE, &small);
  z.memo.Text1.set_text("a new memo, longer than thirty bytes, which cannot be written");
  z.save_txt();
  z.form1.Command3.user_click();  // the bitmap fails: no wallpaper, no settings written
  z.bg_col = 0x00FFFFFF;
  z.save_dat();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &before, nullptr);

  EXPECT_EQ(message_texts(), (std::vector<std::string>{kMemoSaveFailed, kSettingsSaveFailed}));
  EXPECT_EQ(read_bytes(data("zeltxt.dat")), old_memo);
  EXPECT_EQ(read_bytes(data("zel_vazu.bmp")), old_bitmap);
  EXPECT_EQ(read_bytes(data("zel_vazu.dat")), old_settings);
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), wallpapers);
  EXPECT_TRUE(leftovers(folder.path() / "zel").empty());
  // And with room again, everything is written.
  z.form1.Command3.user_click();
  z.save_txt();
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), wallpapers + 1);
  EXPECT_EQ(sys.messages.size(), 2u);
}

}  // namespace
}  // namespace zel::test
