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
  // A second unload (the system ending the session as well) does nothing more.
  z.unload();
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

TEST_F(StartupTest, ShellRestartAddsTheIconAgain) {
  earlier_run();
  auto& z = start();
  z.shell_restarted();
  const auto& tray = sys.memory_calls().tray;
  ASSERT_EQ(tray.size(), 2u);
  EXPECT_EQ(tray[1].message, platform::NIM_ADD);
  EXPECT_EQ(0, std::memcmp(&tray[1].data, &tray[0].data, sizeof tray[0].data));
}

}  // namespace
}  // namespace zel::test
