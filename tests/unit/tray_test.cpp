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
    s.tray_mouse(c.message);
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
  sys.tray_mouse(0x204);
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
  sys.tray_mouse(0x204);
  EXPECT_EQ(f.window.focused(), &f.Command1);
  EXPECT_EQ(sys.memory_calls().focused(), f.window.handle());
  EXPECT_EQ(sys.memory_calls().window_pos.size(), 2u);
}

// A shell not ready at sign-in refuses the icon, or lets the add time out (the call fails, the icon
// comes all the same): Timer2 asks again until the shell holds the icon, which then works.
TEST_F(TrayTest, AnIconTheShellRefusedAtTheStartIsAddedOnTheRetryTimer) {
  struct Case {
    const char* why;
    int refused, timed_out;
    bool there_at_once;
  } cases[] = {
      {"refused three times", 3, 0, false},
      {"timed out", 0, 1, true},
      {"refused, then timed out", 2, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder f2;
    platform::memory::MemoryPlatform s(f2.str());
    auto& calls = s.memory_calls();
    calls.refuse_adds = c.refused;
    calls.time_out_adds = c.timed_out;
    zel_vazu z(s);
    z.start();
    EXPECT_EQ(calls.tray_icon_present(), c.there_at_once);
    EXPECT_TRUE(z.Timer2.enabled());
    for (int tick = 0; tick < 10 && z.Timer2.enabled(); ++tick) z.Timer2.user_tick();
    EXPECT_FALSE(z.Timer2.enabled()) << "the retries stop once the shell holds the icon";
    const auto* held = calls.tray_icon(z.PIC.handle());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(0, std::memcmp(held, &calls.tray.front().data, sizeof *held)) << "the record of the start";
    EXPECT_TRUE(s.tray_mouse(0x204));
    EXPECT_TRUE(z.form1.window.visible()) << "the icon works";
  }
  // A shell that takes the icon at once: no retries.
  auto& z = start();
  EXPECT_TRUE(sys.memory_calls().tray_icon_present());
  EXPECT_FALSE(z.Timer2.enabled());
}

// "TaskbarCreated": after a restart the shell has lost the icon and takes it again with the same
// record; after a change of scale it still holds it and refuses the add, and the icon is modified to
// the small icon of the new size; a new shell still busy is asked again on the timer.
TEST_F(TrayTest, TheShellsTaskbarCreatedBringsTheIconBackOrUpToDate) {
  struct Case {
    const char* why;
    bool keeps_icons;
    int new_dpi;
    int refused;
    std::vector<std::uint32_t> calls;  // after the start's add
  } cases[] = {
      {"the shell restarted", false, 96, 0, {platform::NIM_ADD}},
      {"the scale changed to 150 %", true, 144, 0, {platform::NIM_ADD, platform::NIM_MODIFY}},
      {"a remote session connected", true, 96, 0, {platform::NIM_ADD, platform::NIM_MODIFY}},
      {"the shell restarted busy", false, 96, 1, {platform::NIM_ADD, platform::NIM_MODIFY, platform::NIM_ADD}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempFolder f2;
    platform::memory::MemoryPlatform s(f2.str());
    zel_vazu z(s);
    z.start();
    auto& calls = s.memory_calls();
    const platform::NotifyIconDataA added = calls.tray.front().data;
    s.dpi = c.new_dpi;
    calls.refuse_adds = c.refused;
    s.restart_shell(c.keeps_icons);
    for (int tick = 0; tick < 10 && z.Timer2.enabled(); ++tick) z.Timer2.user_tick();
    std::vector<std::uint32_t> made;
    for (std::size_t k = 1; k < calls.tray.size(); ++k) made.push_back(calls.tray[k].message);
    EXPECT_EQ(made, c.calls);
    const auto* held = calls.tray_icon(z.PIC.handle());
    ASSERT_NE(held, nullptr);
    // The same record but for the icon, which is the small one at the scale now: 16 pixels at
    // 96 dpi, 24 at 144.
    platform::NotifyIconDataA want = added;
    want.hIcon = z.PIC.picture_handle();
    EXPECT_EQ(0, std::memcmp(held, &want, sizeof want));
    EXPECT_EQ(held->hIcon == added.hIcon, c.new_dpi == 96);
    EXPECT_TRUE(s.tray_mouse(0x203));
    EXPECT_TRUE(z.memo.window.visible()) << "the icon works";
  }
}

// The in-memory backend's state, which the tests above read: what the calls leave behind, not only
// that they were made.
TEST(MemoryCallsState, FollowsTheTrayTheTopmostWindowsAndTheFocus) {
  platform::memory::MemoryCalls calls;
  platform::NotifyIconDataA icon;
  icon.hWnd = 0x1001;
  icon.uID = 1;
  EXPECT_FALSE(calls.tray_icon_present());
  EXPECT_EQ(calls.Shell_NotifyIconA(platform::NIM_MODIFY, icon), 0);  // no icon to modify
  EXPECT_EQ(calls.Shell_NotifyIconA(platform::NIM_ADD, icon), 1);
  EXPECT_TRUE(calls.tray_icon_present());
  EXPECT_EQ(calls.Shell_NotifyIconA(platform::NIM_ADD, icon), 0);  // a duplicate
  platform::NotifyIconDataA other = icon;
  other.uID = 2;
  EXPECT_EQ(calls.Shell_NotifyIconA(platform::NIM_DELETE, other), 0);  // another icon's removal
  EXPECT_TRUE(calls.tray_icon_present());
  icon.hIcon = 0x3001;
  EXPECT_EQ(calls.Shell_NotifyIconA(platform::NIM_MODIFY, icon), 1);
  EXPECT_EQ(calls.tray_icon(0x1001)->hIcon, 0x3001u);
  calls.Shell_NotifyIconA(platform::NIM_DELETE, icon);
  EXPECT_FALSE(calls.tray_icon_present());
  // A shell that refuses an add keeps nothing; one that times out keeps the icon.
  calls.refuse_adds = 1;
  EXPECT_EQ(calls.Shell_NotifyIconA(platform::NIM_ADD, icon), 0);
  EXPECT_FALSE(calls.tray_icon_present());
  calls.time_out_adds = 1;
  EXPECT_EQ(calls.Shell_NotifyIconA(platform::NIM_ADD, icon), 0);
  EXPECT_TRUE(calls.tray_icon_present());
  calls.forget_tray_icons();
  EXPECT_FALSE(calls.tray_icon_present());

  // The last window made topmost stands in front of the others, topmost already or not.
  calls.SetWindowPos(0x2001, platform::HWND_TOPMOST, 0, 0, 0, 0, 0x43);
  calls.SetWindowPos(0x2002, platform::HWND_TOPMOST, 0, 0, 0, 0, 0x43);
  EXPECT_TRUE(calls.in_front_of(0x2002, 0x2001));
  EXPECT_FALSE(calls.in_front_of(0x2001, 0x2002));
  calls.SetWindowPos(0x2001, platform::HWND_TOPMOST, 0, 0, 0, 0, 0x43);
  EXPECT_TRUE(calls.in_front_of(0x2001, 0x2002));
  EXPECT_FALSE(calls.in_front_of(0x2002, 0x2001));
  calls.SetWindowPos(0x2001, platform::HWND_NOTOPMOST, 0, 0, 0, 0, 0x43);
  EXPECT_FALSE(calls.is_topmost(0x2001));
  EXPECT_TRUE(calls.is_topmost(0x2002));
  EXPECT_TRUE(calls.in_front_of(0x2002, 0x2001));
  EXPECT_FALSE(calls.in_front_of(0x2001, 0x2002));

  EXPECT_EQ(calls.focused(), 0u);
  EXPECT_EQ(calls.SetFocus(0x2001), 0u);
  EXPECT_EQ(calls.SetFocus(0x2002), 0x2001u);  // the window that had the focus
  EXPECT_EQ(calls.focused(), 0x2002u);
  // The log is kept beside the state.
  EXPECT_EQ(calls.log.size(), 14u);
}

}  // namespace
}  // namespace zel::test
