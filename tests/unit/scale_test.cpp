// Twips and pixels at every display scale: the conversion, and where the dialog and the memo window
// stand on screens of laptops and desktops at 100 % to 250 %.
#include "harness.h"

#include "platform/measures.h"

namespace zel::test {
namespace {

using platform::Scale;

constexpr int kScales[] = {96, 120, 144, 168, 192, 240};

TEST(ScaleTest, MeasuresBecomePixelsByOneRounding) {
  struct Case {
    int dpi;
    long long twips;
    int divisor;
    int pixels;
  } cases[] = {
      // The dialog's width, 7200 twips, is five inches at every scale.
      {96, 7200, 1, 480},
      {120, 7200, 1, 600},
      {144, 7200, 1, 720},
      {168, 7200, 1, 840},
      {192, 7200, 1, 960},
      {240, 7200, 1, 1200},
      // Its height, 1425 twips: 142.5 and 237.5 pixels go up, 118.75 up, 166.25 down.
      {96, 1425, 1, 95},
      {120, 1425, 1, 119},
      {144, 1425, 1, 143},
      {168, 1425, 1, 166},
      {192, 1425, 1, 190},
      {240, 1425, 1, 238},
      // A quarter of it, 356.25 twips, is kept whole until the one rounding: 23.75, 47.5, 59.375 pixels.
      {96, 1425, 4, 24},
      {144, 1425, 4, 36},
      {192, 1425, 4, 48},
      {240, 1425, 4, 59},
      // An eighth of the memo window's width, 753.75 twips: 50.25, 87.9375, 100.5 pixels.
      {96, 6030, 8, 50},
      {168, 6030, 8, 88},
      {192, 6030, 8, 101},
      // A half pixel below zero goes away from zero as well.
      {192, -15, 2, -1},
      {96, -7, 1, 0},
      {96, -8, 1, -1},
      {96, 0, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scale(c.dpi).pixels(c.twips, c.divisor), c.pixels)
        << c.twips << " / " << c.divisor << " twips at " << c.dpi << " dpi";
  }
}

TEST(ScaleTest, TwipsOfAPixelCountConvertBackToIt) {
  // At 175 % a pixel is 8.571... twips: whole twips per pixel would lose a pixel every few.
  EXPECT_EQ(Scale(168).twips(7), 60);
  EXPECT_EQ(Scale(168).twips(1), 9);
  EXPECT_EQ(Scale(192).twips(1363), 10223);  // 10222.5 twips, a half away from zero
  EXPECT_EQ(Scale(192).twips(-1), -8);
  for (int dpi : kScales) {
    const Scale s(dpi);
    for (int px = -4000; px <= 4000; ++px) {
      ASSERT_EQ(s.pixels(s.twips(px)), px) << px << " pixels at " << dpi << " dpi";
    }
  }
}

TEST(ScaleTest, ADisplayWithoutADpiCountsAsOneHundredPercent) {
  EXPECT_EQ(Scale(0).dpi(), 96);
  EXPECT_EQ(Scale(-5).pixels(1440), 96);
}

// The two windows' outer rectangles in pixels, right and bottom just outside, worked by hand from
// the rules at each scale:
//   dialog: right = screen width - W/8, bottom = screen height - H/4, left = right - W, top = bottom - H;
//   memo:   right = screen width - Wm/8, bottom = the dialog's top, left = right - Wm, top = bottom - Hm;
// with W = 7200, H = 1425, Wm = 6030, Hm = 7830 twips, each of W, H, Wm, Hm, W/8, H/4, Wm/8 converted
// to pixels on its own. A window that would reach past the screen's top edge stands on it instead.
struct Rect {
  int left, top, right, bottom;
};

struct Placement {
  int dpi;
  platform::Size screen;
  int dialog_grown, memo_grown;  // rows the backend added at a window's top
  Rect dialog, memo;
  const char* why;
};

const Placement kPlacements[] = {
    {96, {1024, 768}, 0, 0, {484, 649, 964, 744}, {572, 127, 974, 649}, "100 %"},
    {120, {1920, 1080}, 0, 0, {1245, 931, 1845, 1050}, {1354, 278, 1857, 931}, "125 %"},
    {144, {1920, 1080}, 0, 0, {1110, 901, 1830, 1044}, {1242, 118, 1845, 901}, "150 %"},
    {168, {2560, 1440}, 0, 0, {1615, 1232, 2455, 1398}, {1768, 318, 2472, 1232}, "175 %"},
    {192, {2560, 1600}, 0, 0, {1480, 1362, 2440, 1552}, {1655, 318, 2459, 1362}, "200 %"},
    {240, {3840, 2160}, 0, 0, {2490, 1863, 3690, 2101}, {2709, 558, 3714, 1863}, "250 %"},
    // The system drew thicker frames than the layout counts on: both windows grew at their top; the
    // memo window stands on the dialog's real top edge.
    {192, {2560, 1600}, 41, 30, {1480, 1321, 2440, 1552}, {1655, 247, 2459, 1321}, "200 %, windows grown"},
    {96, {1024, 768}, 20, 12, {484, 629, 964, 744}, {572, 95, 974, 629}, "100 %, windows grown"},
    // Screens too low for the memo window above the dialog: the rule would put its top 41, 34 and
    // 202 pixels above the screen, with its caption out of reach. It stands on the screen's top edge.
    {96, {800, 600}, 0, 0, {260, 481, 740, 576}, {348, 0, 750, 522}, "100 %, 800 x 600"},
    {120, {1366, 768}, 0, 0, {691, 619, 1291, 738}, {800, 0, 1303, 653}, "125 %, 1366 x 768"},
    {192, {1920, 1080}, 0, 0, {840, 842, 1800, 1032}, {1015, 0, 1819, 1044}, "200 %, 1920 x 1080"},
};

// A backend that made a window taller than its bounds say.
class GrownPeer : public platform::ControlPeer {
 public:
  GrownPeer(std::uint32_t handle, int rows) : handle_(handle), rows_(rows) {}
  void changed(platform::Prop) override {}
  std::uint32_t handle() const override { return handle_; }
  int extra_height() const override { return rows_; }

 private:
  std::uint32_t handle_;
  int rows_;
};

class PlacementTest : public ProgramTest {
 protected:
  PlacementTest() {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
  }
  // The window's outer rectangle as the backend shows it: its bounds in pixels, the grown rows above.
  Rect shown(const platform::Window& w) const {
    const platform::Bounds p = sys.pixels(w);
    return {p.left, p.top - w.extra_height(), p.left + p.width, p.top + p.height};
  }
};

TEST_F(PlacementTest, BothWindowsStandAtTheScreensBottomRightAtEveryScale) {
  for (const auto& c : kPlacements) {
    SCOPED_TRACE(c.why);
    sys.dpi = c.dpi;
    sys.screen = c.screen;
    auto& z = start();
    if (c.dialog_grown) z.form1.window.attach(std::make_unique<GrownPeer>(z.form1.window.handle(), c.dialog_grown));
    if (c.memo_grown) z.memo.window.attach(std::make_unique<GrownPeer>(z.memo.window.handle(), c.memo_grown));
    // Opened from the tray, each window is placed again.
    sys.tray_mouse(0x204);
    sys.tray_mouse(0x203);
    const Rect d = shown(z.form1.window), m = shown(z.memo.window);
    EXPECT_EQ(d.left, c.dialog.left);
    EXPECT_EQ(d.top, c.dialog.top);
    EXPECT_EQ(d.right, c.dialog.right);
    EXPECT_EQ(d.bottom, c.dialog.bottom);
    EXPECT_EQ(m.left, c.memo.left);
    EXPECT_EQ(m.top, c.memo.top);
    EXPECT_EQ(m.right, c.memo.right);
    EXPECT_EQ(m.bottom, c.memo.bottom);
    // Whatever the numbers: both windows on the screen, the memo window on the dialog's top edge
    // unless that would take it past the screen's top.
    EXPECT_GE(m.top, 0);
    EXPECT_LE(d.right, c.screen.width);
    EXPECT_LE(d.bottom, c.screen.height);
    EXPECT_LE(m.right, c.screen.width);
    if (m.top > 0) {
      EXPECT_EQ(m.bottom, d.top);
    }
    // The sizes in twips are the layout's, whatever the scale.
    EXPECT_EQ(z.form1.window.bounds().width, 7200);
    EXPECT_EQ(z.memo.window.bounds().height, 7830);
    app.reset();
  }
}

// The places are made at the start too, before either window is opened.
TEST_F(PlacementTest, TheStartPlacesBothWindowsAtTheScale) {
  sys.dpi = 144;
  sys.screen = {1920, 1080};
  auto& z = start();
  EXPECT_FALSE(z.form1.window.visible());
  const Rect d = shown(z.form1.window), m = shown(z.memo.window);
  EXPECT_EQ(d.right, 1830);
  EXPECT_EQ(d.bottom, 1044);
  EXPECT_EQ(m.right, 1845);
  EXPECT_EQ(m.bottom, 901);
}

}  // namespace
}  // namespace zel::test
