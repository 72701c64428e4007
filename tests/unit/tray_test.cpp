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
  // Two calls and no more: raised without being moved or sized there, then focused.
  EXPECT_EQ(sys.memory_calls().log, (std::vector<std::string>{"SetWindowPos", "SetFocus"}));
  EXPECT_EQ(sys.memory_calls().window_pos.back().flags, 0x43u);
  // Pressed again while open, after the focus went elsewhere: placed again, raised and focused again.
  f.Command2.set_focus();
  sys.memory_calls().SetFocus(z.memo.window.handle());
  z.PIC_MouseMove(0, 0, 0x204, 0);
  EXPECT_EQ(f.window.focused(), &f.Command1);
  EXPECT_EQ(sys.memory_calls().focused(), f.window.handle());
  EXPECT_EQ(sys.memory_calls().window_pos.size(), 2u);
}

}  // namespace
}  // namespace zel::test
