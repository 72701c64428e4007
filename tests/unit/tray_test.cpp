// The tray icon's notifications.
#include "harness.h"

namespace zel::test {
namespace {

class TrayTest : public ProgramTest {
 protected:
  TrayTest() {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
  }
};

TEST_F(TrayTest, OnlyRightPressAndLeftDoubleClickDoAnything) {
  struct Case {
    int message;
    bool dialog, memo;
  } cases[] = {{0x200, false, false}, {0x201, false, false},  {0x202, false, false},
               {0x204, true, false},  {0x205, false, false},  {0x203, false, true},
               {0x206, false, false}, {0x1E00, false, false}, {0, false, false}};
  for (const auto& c : cases) {
    TempFolder f2;
    platform::memory::MemoryPlatform s(f2.str());
    zel_vazu z(s);
    z.start();
    z.PIC_MouseMove(0, 0, c.message, 0);
    EXPECT_EQ(z.form1.window.visible(), c.dialog) << std::hex << c.message;
    EXPECT_EQ(z.memo.window.visible(), c.memo) << std::hex << c.message;
  }
}

TEST_F(TrayTest, RightPressShowsFocusesPlacesAndRaisesTheDialog) {
  sys.screen = {800, 600};
  auto& z = start();
  auto& f = z.form1;
  f.window.move(0, 0);  // moved away; the press puts it back
  sys.memory_calls().log.clear();
  z.PIC_MouseMove(0, 0, 0x204, 0);
  EXPECT_TRUE(f.window.visible());
  EXPECT_EQ(f.window.focused(), &f.Command1);
  // 800 - (480 + 60) = 260 and 600 - (95 + 24) = 481 pixels at 96 dpi.
  EXPECT_EQ(f.window.bounds().left, 260 * 15);
  EXPECT_EQ(f.window.bounds().top, 481 * 15);
  EXPECT_TRUE(sys.memory_calls().is_topmost(f.window.handle()));
  EXPECT_FALSE(sys.memory_calls().is_topmost(z.memo.window.handle()));
  EXPECT_EQ(sys.memory_calls().focused(), f.window.handle());
  // The user's click lets it take the foreground, before it shows.
  EXPECT_EQ(sys.memory_calls().foreground(), f.window.handle());
  // Three calls and no more: to the foreground, raised without being moved or sized there, then
  // focused.
  EXPECT_EQ(sys.memory_calls().log, (std::vector<std::string>{"SetForegroundWindow", "SetWindowPos", "SetFocus"}));
  EXPECT_EQ(sys.memory_calls().window_pos.back().flags, 0x43u);
  // Pressed again while open, after the focus went elsewhere: placed again, raised and focused again.
  f.Command2.set_focus();
  sys.memory_calls().SetFocus(z.memo.window.handle());
  z.PIC_MouseMove(0, 0, 0x204, 0);
  EXPECT_EQ(f.window.focused(), &f.Command1);
  EXPECT_EQ(sys.memory_calls().focused(), f.window.handle());
  EXPECT_EQ(sys.memory_calls().window_pos.size(), 2u);
}

// The in-memory backend's state, which the tests above read: what the calls leave behind, not only
// that they were made.
TEST(MemoryCallsState, FollowsTheTrayTheTopmostWindowsAndTheFocus) {
  platform::memory::MemoryCalls calls;
  platform::NotifyIconDataA icon;
  icon.hWnd = 0x1001;
  icon.uID = 1;
  EXPECT_FALSE(calls.tray_icon_present());
  calls.Shell_NotifyIconA(platform::NIM_ADD, icon);
  EXPECT_TRUE(calls.tray_icon_present());
  platform::NotifyIconDataA other = icon;
  other.uID = 2;
  calls.Shell_NotifyIconA(platform::NIM_DELETE, other);  // another icon's removal
  EXPECT_TRUE(calls.tray_icon_present());
  calls.Shell_NotifyIconA(platform::NIM_DELETE, icon);
  EXPECT_FALSE(calls.tray_icon_present());

  calls.SetWindowPos(0x2001, platform::HWND_TOPMOST, 0, 0, 0, 0, 0x43);
  calls.SetWindowPos(0x2002, platform::HWND_TOPMOST, 0, 0, 0, 0, 0x43);
  calls.SetWindowPos(0x2001, platform::HWND_NOTOPMOST, 0, 0, 0, 0, 0x43);
  EXPECT_FALSE(calls.is_topmost(0x2001));
  EXPECT_TRUE(calls.is_topmost(0x2002));

  EXPECT_EQ(calls.focused(), 0u);
  EXPECT_EQ(calls.SetFocus(0x2001), 0u);
  EXPECT_EQ(calls.SetFocus(0x2002), 0x2001u);  // the window that had the focus
  EXPECT_EQ(calls.focused(), 0x2002u);
  // The log is kept beside the state.
  EXPECT_EQ(calls.log.size(), 8u);
}

}  // namespace
}  // namespace zel::test
