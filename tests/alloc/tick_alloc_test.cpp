// A day of timer ticks with the timed change on takes no new memory once running: the program
// ticks every second for weeks. Its own executable, since it replaces the global operator new.
// The Win32 labels hand their captions to the system through one reused UTF-16 buffer each; that
// conversion is counted here too.
#include <gtest/gtest.h>

#include "../unit/harness.h"
#include "counting_new.h"
#include "text/utf16.h"

namespace zel::test {
namespace {

class TickAllocationTest : public ProgramTest {};

TEST_F(TickAllocationTest, ADayOfTicksWithoutAChangeTakesNoMemory) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  auto& z = start();
  z.form1.HScroll1.user_set_value(180);
  z.form1.Option1.user_click();
  // Warm up: one full minute of ticks, so every buffer has its size.
  for (int s = 0; s < 60; ++s) {
    sys.advance(1);
    z.Timer1.user_tick();
  }
  const auto changes = sys.memory_calls().wallpaper.size();
  long ticks = 0;
  const long before = allocations.load();
  // Ticks up to the last minute before the timed change (the change itself loads a picture).
  while (z.count_t < z.count_t2) {
    sys.advance(1);
    z.Timer1.user_tick();
    ++ticks;
  }
  const long taken = allocations.load() - before;
  EXPECT_EQ(taken, 0) << "over " << ticks << " ticks";
  EXPECT_GT(ticks, 170 * 60);
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), changes);
  EXPECT_EQ(z.form1.Label2.caption(), "壁紙チェンジまであと少しです");
}

// A label's peer as the Win32 backend makes it: every new caption goes through its UTF-16 buffer,
// and only a changed text would go to SetWindowTextW.
class ConvertingPeer : public toolkit::ControlPeer {
 public:
  ConvertingPeer(toolkit::Control& c, std::uint32_t handle) : control_(c), handle_(handle) {
    buffer_.assign(c.caption());
  }
  void changed(toolkit::Prop what) override {
    if (what == toolkit::Prop::Caption && buffer_.assign(control_.caption())) ++handed_over;
  }
  std::uint32_t handle() const override { return handle_; }
  const std::u16string& text() const { return buffer_.text(); }
  int handed_over = 0;

 private:
  toolkit::Control& control_;
  std::uint32_t handle_;
  text::Utf16Buffer<char16_t> buffer_;
};

TEST_F(TickAllocationTest, TheLabelsCaptionsReachTheSystemWithoutNewMemory) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  auto& z = start();
  auto clock = std::make_unique<ConvertingPeer>(z.form1.Label3, z.form1.Label3.handle());
  auto countdown = std::make_unique<ConvertingPeer>(z.form1.Label2, z.form1.Label2.handle());
  ConvertingPeer& clock_peer = *clock;
  ConvertingPeer& countdown_peer = *countdown;
  z.form1.Label3.attach(std::move(clock));
  z.form1.Label2.attach(std::move(countdown));
  z.form1.HScroll1.user_set_value(180);
  z.form1.Option1.user_click();
  for (int s = 0; s < 60; ++s) {
    sys.advance(1);
    z.Timer1.user_tick();
  }
  const int clock_before = clock_peer.handed_over, countdown_before = countdown_peer.handed_over;
  const long before = allocations.load();
  long ticks = 0;
  while (z.count_t < z.count_t2) {
    sys.advance(1);
    z.Timer1.user_tick();
    ++ticks;
  }
  EXPECT_EQ(allocations.load() - before, 0) << "over " << ticks << " ticks";
  // The clock shows the seconds: a new text every tick. The countdown is set every tick as well but
  // changes once a minute, and only then is it handed over.
  EXPECT_EQ(clock_peer.handed_over - clock_before, ticks);
  EXPECT_GE(countdown_peer.handed_over - countdown_before, 170);
  EXPECT_LE(countdown_peer.handed_over - countdown_before, 181);
  // The buffers hold what the labels show.
  EXPECT_EQ(countdown_peer.text(), u"壁紙チェンジまであと少しです");
  text::Utf16Buffer<char16_t> want;
  want.assign(z.form1.Label3.caption());
  EXPECT_EQ(clock_peer.text(), want.text());
}

TEST(Utf16BufferAllocation, TheSameOrANewTextOfTheUsualLengthTakesNoMemory) {
  text::Utf16Buffer<char16_t> b;
  b.assign("時間 --:--");
  const long before = allocations.load();
  int changes = 0;
  for (int m = 180; m >= 0; --m) {
    const std::string minutes = "壁紙チェンジまであと" + std::to_string(m) + "分";
    const long made = allocations.load();  // the test's own string is not counted
    changes += b.assign(minutes);
    changes += b.assign(minutes);
    changes += b.assign("時間 --:--");
    EXPECT_EQ(allocations.load(), made) << m;
  }
  EXPECT_EQ(changes, 2 * 181);
  EXPECT_GT(allocations.load(), before);  // the counter sees the strings the test made
}

}  // namespace
}  // namespace zel::test
