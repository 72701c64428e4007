// Starting, quitting and the single instance.
#include "harness.h"

namespace zel::test {
namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

class StartupTest : public ProgramTest {};

TEST_F(StartupTest, ASecondInstanceEndsSilentlyBeforeTheTray) {
  sys.another_instance = true;
  picture("a.bmp", 8, 8, 0xFF);
  auto& z = start();
  EXPECT_TRUE(sys.ended);
  EXPECT_FALSE(z.running());
  EXPECT_TRUE(sys.memory_calls().log.empty());
  EXPECT_FALSE(sys.memory_calls().tray_icon_present());
  EXPECT_TRUE(sys.messages.empty());
  EXPECT_TRUE(sys.realized.empty());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "zel"));
}

TEST_F(StartupTest, StartAddsTheTrayIconAndLeavesEverythingHidden) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFF);
  auto& z = start();
  EXPECT_TRUE(z.running());
  EXPECT_TRUE(sys.memory_calls().tray_icon_present());
  ASSERT_FALSE(sys.memory_calls().tray.empty());
  const auto& add = sys.memory_calls().tray.front();
  EXPECT_EQ(add.message, platform::NIM_ADD);
  EXPECT_EQ(add.data.cbSize, 88u);
  EXPECT_EQ(add.data.hWnd, z.PIC.handle());
  EXPECT_NE(add.data.hWnd, 0u);
  EXPECT_EQ(add.data.uID, 1u);
  EXPECT_EQ(add.data.uFlags, 7u);
  EXPECT_EQ(add.data.uCallbackMessage, 0x200u);
  EXPECT_EQ(add.data.hIcon, z.PIC.picture_handle());
  EXPECT_NE(add.data.hIcon, 0u);
  EXPECT_NE(add.data.hIcon, add.data.hWnd);
  // The tip in code page 932, a NUL, then spaces to the end of the field.
  const std::string tip = *sys.to_cp932(kTrayTip);
  EXPECT_EQ(std::string(add.data.szTip, tip.size()), tip);
  EXPECT_EQ(add.data.szTip[tip.size()], '\0');
  for (std::size_t k = tip.size() + 1; k < 64; ++k) EXPECT_EQ(add.data.szTip[k], ' ') << k;

  EXPECT_FALSE(z.window.visible());
  EXPECT_FALSE(z.form1.window.visible());
  EXPECT_FALSE(z.memo.window.visible());
  EXPECT_EQ(z.Timer1.interval(), 1000);
  EXPECT_FALSE(z.Timer1.enabled());
  EXPECT_EQ(z.count_t2, 60);
  EXPECT_EQ(z.count_t, 0);
  EXPECT_EQ(z.form1.Label3.caption(), "時間 --:--");
  EXPECT_EQ(sys.realized.size(), 3u);
  EXPECT_EQ(sys.main_window, &z.window);
}

TEST_F(StartupTest, EveryStartChangesTheWallpaperOnce) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFF);
  start();
  ASSERT_EQ(sys.memory_calls().wallpaper.size(), 1u);
  EXPECT_EQ(sys.memory_calls().wallpaper[0].path, folder.str() + "\\zel\\zel_vazu.bmp");
}

TEST_F(StartupTest, QuitAsksAndCancelKeepsTheProgramRunning) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFF);
  auto& z = start();
  const std::size_t messages = sys.messages.size();
  const std::size_t tray_calls = sys.memory_calls().tray.size();
  sys.answers.push_back(MsgResult::Cancel);
  z.form1.Command1.user_click();
  ASSERT_EQ(sys.messages.size(), messages + 1);
  const auto& ask = sys.messages.back();
  EXPECT_EQ(ask.text, "常駐が解除されますが本当に終了しますか？");
  EXPECT_EQ(ask.buttons, MsgButtons::OkCancel);
  EXPECT_EQ(ask.icon, MsgIcon::Exclamation);
  EXPECT_EQ(ask.caption, "zel_vazu");
  EXPECT_TRUE(z.running());
  EXPECT_FALSE(sys.ended);
  EXPECT_TRUE(sys.memory_calls().tray_icon_present());
  EXPECT_EQ(sys.memory_calls().tray.size(), tray_calls);
}

TEST_F(StartupTest, QuitWithOkRemovesTheIconWithTheRecordAsAddedAndEnds) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFF);
  auto& z = start();
  sys.answers.push_back(MsgResult::Ok);
  z.form1.Command1.user_click();
  EXPECT_FALSE(z.running());
  EXPECT_TRUE(sys.ended);
  EXPECT_FALSE(sys.memory_calls().tray_icon_present());
  // Removed with the very record it was added with.
  const auto& tray = sys.memory_calls().tray;
  ASSERT_EQ(tray.size(), 2u);
  EXPECT_EQ(tray[1].message, platform::NIM_DELETE);
  EXPECT_EQ(0, std::memcmp(&tray[1].data, &tray[0].data, sizeof tray[0].data));
  // The system ending the session as well does nothing more.
  sys.end_session();
  EXPECT_EQ(tray.size(), 2u);
}

TEST_F(StartupTest, FirstStartInAnEmptyFolderSaysEverythingInOrder) {
  auto& z = start();
  const std::vector<std::string> expected{
      "zelフォルダを作成しました",
      no_picture_message(),
      "自動バックアップに失敗しました",
      "メモのロードに失敗しました\r\nバックアップファイルを確認してください",
  };
  EXPECT_EQ(message_texts(), expected);
  for (const auto& m : sys.messages) {
    EXPECT_EQ(m.buttons, MsgButtons::Ok);
    EXPECT_EQ(m.icon, MsgIcon::None);
    EXPECT_EQ(m.caption, "zel_vazu");
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "zel"));
  EXPECT_TRUE(sys.memory_calls().wallpaper.empty());
  EXPECT_FALSE(z.memo.window.visible());
  EXPECT_TRUE(z.running());
  // Quitting writes the settings and the memo even though nothing changed.
  sys.answers.push_back(MsgResult::Ok);
  z.form1.Command1.user_click();
  EXPECT_EQ(read_bytes(data("zel_vazu.dat")).size(), 40u);
  EXPECT_EQ(read_bytes(data("zeltxt.dat")), (std::vector<std::uint8_t>{'"', '"', '\r', '\n'}));
}

TEST_F(StartupTest, EveryStartAdvancesThePictureOrderAndTheMemoComesBack) {
  picture("a.bmp", 4, 4, 0x0000FF);
  picture("b.bmp", 4, 4, 0x00FF00);
  picture("c.bmp", 4, 4, 0xFF0000);
  std::vector<int> shown;
  for (int run = 0; run < 4; ++run) {
    platform::memory::MemoryPlatform s(folder.str());
    s.screen = {8, 8};
    zel_vazu z(s);
    z.start();
    shown.push_back(z.i);
    if (run == 0) {
      EXPECT_FALSE(z.memo.window.visible());
      z.memo.Text1.set_text("買い物\r\n牛乳, パン");
    } else {
      // The memo of the last run opens by itself.
      EXPECT_TRUE(z.memo.window.visible());
      EXPECT_EQ(z.memo.Text1.text(), "買い物\r\n牛乳, パン");
    }
    s.answers.push_back(MsgResult::Ok);
    z.form1.Command1.user_click();
    ASSERT_TRUE(s.ended);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
}

// The program ends while a box of the start sequence is open: the session ends behind it, or the
// user quits from the tray. Nothing more of the sequence runs, and the memo the start never got to
// load is not saved over its file: the memo file, its backup and the settings file are as they were,
// or as the end writes them (the settings, on a first start).
class EndDuringTheStart : public StartupTest {
 protected:
  static std::vector<std::uint8_t> settings(std::int32_t position) {
    // Position, count 0, interval 60, timed off, slider 60, black, random off, fit on.
    const std::int32_t values[10] = {position, 0, 60, 0, 60, 0, 0, 0, 1, 0};
    std::vector<std::uint8_t> b;
    for (std::int32_t v : values)
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
    return b;
  }
};

TEST_F(EndDuringTheStart, LeavesTheMemoItsBackupAndTheSettingsAsTheyWere) {
  using Bytes = std::optional<std::vector<std::uint8_t>>;
  const std::vector<std::uint8_t> memo{'"', 0x91, 0xE5, 0x8E, 0x96, '"', '\r', '\n'};  // "大事" in code page 932
  const std::vector<std::uint8_t> backup{'"', 'o', 'l', 'd', '"', '\r', '\n'};
  const std::vector<std::uint8_t> unreadable{' ', ' ', ' '};
  const std::string settings_failed = "環境ファイルのセーブに失敗しました";
  struct Case {
    const char* why;
    std::string box;           // the box open when the end comes: its text, or how it begins
    bool first_start;          // no data folder yet
    bool pictures;             // one picture in the folder
    Bytes memo_file;           // the memo file before (and after)
    std::string failing_file;  // a file of the data folder that cannot be written
  };
  const Case cases[] = {
      {"the data folder was made", "zelフォルダを作成しました", true, true, std::nullopt, ""},
      {"the settings could not be saved", settings_failed, false, true, memo, "zel_vazu.dat"},
      {"no pictures", "画像がありません\r\n", false, false, memo, ""},
      {"the backup could not be written", "自動バックアップに失敗しました", false, true, memo, "zeltxt_backup.txt"},
      {"the memo file is broken", "メモがこわれています\r\n自動バックアップに失敗しました", false, true, unreadable,
       ""},
      {"the memo file holds nothing", "メモがありません", false, true, unreadable, ""},
      {"there is no memo file", "メモのロードに失敗しました\r\nバックアップファイルを確認してください", false, true,
       std::nullopt, ""},
  };
  for (const auto& c : cases) {
    for (const bool session_end : {true, false}) {
      SCOPED_TRACE(std::string(c.why) + (session_end ? ", the session ends" : ", the user quits"));
      TempFolder f;
      auto at = [&](const std::string& name) { return f.path() / "zel" / name; };
      if (!c.first_start) {
        std::filesystem::create_directories(f.path() / "zel");
        write_bytes(at("zel_vazu.dat"), settings(0));
        write_bytes(at("zeltxt_backup.txt"), backup);
        if (c.memo_file) write_bytes(at("zeltxt.dat"), *c.memo_file);
      }
      if (c.pictures) write_bytes(f.path() / "a.bmp", make_bmp(4, 4, std::uint32_t{0xFF}));
      platform::memory::MemoryPlatform s(f.str());
      s.screen = {64, 48};
      if (!c.failing_file.empty()) s.posix_files().fail_write_paths.insert(f.str() + "\\zel\\" + c.failing_file);
      zel_vazu z(s);
      std::size_t boxes_before_end = 0;
      s.while_message_open = [&](const std::string& open) {
        if (!open.starts_with(c.box) || boxes_before_end) return;
        boxes_before_end = s.messages.size();
        if (session_end) {
          s.end_session();
        } else {
          s.answers.push_front(MsgResult::Ok);
          z.form1.Command1.user_click();
        }
      };
      z.start();
      ASSERT_NE(boxes_before_end, 0u) << "the box was shown";
      EXPECT_TRUE(s.ended);
      EXPECT_FALSE(z.running());
      EXPECT_FALSE(s.memory_calls().tray_icon_present());
      EXPECT_FALSE(z.memo.window.visible()) << "the start went no further";
      // After the box: the quit question, and the settings' failure again on the way out.
      for (std::size_t k = boxes_before_end; k < s.messages.size(); ++k) {
        const std::string& later = s.messages[k].text;
        EXPECT_TRUE(!session_end && (later == "常駐が解除されますが本当に終了しますか？" || later == settings_failed))
            << "shown after the end began: " << later;
      }
      auto now = [&](const std::string& name) -> Bytes {
        if (!std::filesystem::exists(at(name))) return std::nullopt;
        return read_bytes(at(name));
      };
      EXPECT_EQ(now("zeltxt.dat"), c.memo_file);
      EXPECT_EQ(now("zeltxt_backup.txt"), c.first_start ? Bytes() : Bytes(backup));
      // The settings as they were; on a first start, written by the end as the defaults.
      EXPECT_EQ(now("zel_vazu.dat"), Bytes(settings(0)));
    }
  }
}

// The quit's own box (a save that failed on the way out) is open: the tray and the timer, whose
// events still arrive, do nothing more.
TEST_F(StartupTest, NoHandlerRunsOnceTheQuitHasBegun) {
  earlier_run();
  picture("a.bmp", 8, 8, 0xFF);
  auto& z = start();
  z.form1.Option1.user_click();
  const std::string clock = z.form1.Label3.caption();
  sys.posix_files().fail_write_paths.insert(folder.str() + "\\zel\\zel_vazu.dat");
  bool inside = false;
  sys.while_message_open = [&](const std::string& text) {
    if (text != "環境ファイルのセーブに失敗しました") return;
    inside = true;
    sys.advance(120);
    z.Timer1.user_tick();
    sys.tray_mouse(0x203);
  };
  sys.answers.push_back(MsgResult::Ok);
  z.form1.Command1.user_click();
  ASSERT_TRUE(inside);
  EXPECT_TRUE(sys.ended);
  EXPECT_EQ(z.form1.Label3.caption(), clock) << "no tick";
  EXPECT_FALSE(z.memo.window.visible()) << "no tray notification";
}

// While the session ends no box opens (it would hold the sign-out up): a save that fails is recorded,
// and the other file is still saved.
TEST_F(StartupTest, ASaveFailureAtTheSessionsEndOpensNoBoxAndTheOtherFileIsSaved) {
  struct Case {
    const char* failing;
    const char* saved;
    std::string failure;
  } cases[] = {
      {"zel_vazu.dat", "zeltxt.dat", "環境ファイルのセーブに失敗しました"},
      {"zeltxt.dat", "zel_vazu.dat", "メモのセーブに失敗しました\r\nバックアップファイルを確認してください"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    TempFolder f;
    std::filesystem::create_directories(f.path() / "zel");
    write_bytes(f.path() / "a.bmp", make_bmp(4, 4, std::uint32_t{0xFF}));
    platform::memory::MemoryPlatform s(f.str());
    s.screen = {64, 48};
    zel_vazu z(s);
    z.start();
    z.memo.Text1.set_text("signed out");
    z.form1.HScroll1.user_set_value(7);
    std::filesystem::remove(f.path() / "zel" / c.saved);
    s.posix_files().fail_write_paths.insert(f.str() + "\\zel\\" + c.failing);
    const std::size_t shown = s.messages.size();
    s.end_session();
    EXPECT_EQ(s.messages.size(), shown) << "no box";
    EXPECT_EQ(s.unshown_messages(), (std::vector<std::string>{c.failure}));
    EXPECT_TRUE(s.ended);
    EXPECT_FALSE(s.memory_calls().tray_icon_present());
    const auto saved = read_bytes(f.path() / "zel" / c.saved);
    if (std::string(c.saved) == "zeltxt.dat") {
      EXPECT_EQ(std::string(saved.begin(), saved.end()), "\"signed out\"\r\n");
    } else {
      ASSERT_EQ(saved.size(), 40u);
      EXPECT_EQ(saved[8], 7);  // the interval
    }
  }
}

}  // namespace
}  // namespace zel::test
