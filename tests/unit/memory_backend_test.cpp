// The in-memory backend keeps the system's rules that the program meets: the focus goes with a
// window that is hidden and is refused to one that is hidden, a radio button that gains the focus
// unselected reports a click (as Windows sends BN_CLICKED then), frames taller than laid out are a
// setting of the backend, and so are the work area and the foreground.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/memory/memory_platform.h"

namespace zel::test {

using toolkit::Button;
using toolkit::Frame;
using toolkit::OptionButton;
using toolkit::Window;

namespace {

using namespace zel::platform;

struct MemoryBackend : ::testing::Test {
  memory::MemoryPlatform sys{"/nonexistent"};
  Window w{"w"};
  Frame frame{"frame"};
  OptionButton on{"on"}, off{"off"};
  Button button{"button"};
  int clicks_on = 0;
  MemoryBackend() {
    w.add(frame);
    w.add(on, &frame);
    w.add(off, &frame);
    w.add(button);
    off.set_value(true);
    on.on_click = [this] { ++clicks_on; };
    sys.realize(w);
  }
};

TEST_F(MemoryBackend, AHiddenWindowNeitherTakesNorKeepsTheFocus) {
  memory::MemoryCalls& calls = sys.memory_calls();
  // Hidden: refused, whether by the program's call or through a control.
  EXPECT_EQ(calls.SetFocus(w.handle()), 0u);
  button.set_focus();
  EXPECT_EQ(calls.focused(), 0u);
  // Shown: taken.
  w.show();
  button.set_focus();
  EXPECT_EQ(calls.focused(), button.handle());
  EXPECT_EQ(sys.focused_control(), &button);
  EXPECT_EQ(calls.SetFocus(w.handle()), button.handle());
  EXPECT_EQ(calls.focused(), w.handle());
  // Hidden again: the focus goes with it, from the window or any of its controls.
  w.hide();
  EXPECT_EQ(calls.focused(), 0u);
  w.show();
  button.set_focus();
  w.hide();
  EXPECT_EQ(calls.focused(), 0u);
  EXPECT_EQ(sys.focused_control(), nullptr);
  // A handle the backend never gave out is no window of ours: the call is only recorded.
  EXPECT_EQ(calls.SetFocus(0x7777), 0u);
  EXPECT_EQ(calls.focused(), 0x7777u);
}

TEST_F(MemoryBackend, AnUnselectedRadioButtonGainingTheFocusIsClicked) {
  w.show();
  off.set_focus();  // selected: nothing happens
  EXPECT_TRUE(off.value());
  EXPECT_EQ(clicks_on, 0);
  on.set_focus();
  EXPECT_TRUE(on.value());
  EXPECT_FALSE(off.value());
  EXPECT_EQ(clicks_on, 1);
  on.set_focus();  // selected now: no second click
  EXPECT_EQ(clicks_on, 1);
  // In a hidden window the focus is refused, and so is the click.
  w.hide();
  off.set_focus();
  EXPECT_TRUE(on.value());
}

TEST_F(MemoryBackend, FramesWorkAreaAndForegroundAreSettings) {
  EXPECT_EQ(w.extra_height(), 0);
  sys.extra_height["w"] = 17;
  EXPECT_EQ(w.extra_height(), 17);
  EXPECT_EQ(button.peer()->extra_height(), 0);  // a control has no frame of its own

  sys.screen = {1366, 768};
  const PixelArea whole = sys.work_area();
  EXPECT_EQ(std::tie(whole.left, whole.top, whole.right, whole.bottom), std::make_tuple(0, 0, 1366, 768));
  sys.work = PixelArea{0, 0, 1366, 728};
  EXPECT_EQ(sys.work_area().bottom, 728);

  memory::MemoryCalls& calls = sys.memory_calls();
  EXPECT_EQ(calls.foreground(), 0u);
  EXPECT_NE(calls.SetForegroundWindow(w.handle()), 0);
  EXPECT_EQ(calls.foreground(), w.handle());
  // The user went on in another program: the request is refused.
  calls.may_take_foreground = false;
  EXPECT_EQ(calls.SetForegroundWindow(button.handle()), 0);
  EXPECT_EQ(calls.foreground(), w.handle());
}

}  // namespace
}  // namespace zel::test
