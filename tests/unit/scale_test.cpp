// Twips and pixels at every display scale: the conversion, and where the dialog and the memo window
// stand on screens of laptops and desktops at 100 % to 250 %.
#include <tuple>

#include "harness.h"

#include "toolkit/measures.h"

namespace zel::test {
namespace {

using toolkit::Scale;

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

class PlacementTest : public ProgramTest {
 protected:
  PlacementTest() {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
  }
  // The window's outer rectangle as the backend shows it: its bounds in pixels, the grown rows above.
  Rect shown(const toolkit::Window& w) const {
    const toolkit::Bounds p = sys.pixels(w);
    return {p.left, p.top - w.extra_height(), p.left + p.width, p.top + p.height};
  }
};

TEST_F(PlacementTest, BothWindowsStandAtTheScreensBottomRightAtEveryScale) {
  for (const auto& c : kPlacements) {
    SCOPED_TRACE(c.why);
    sys.dpi = c.dpi;
    sys.screen = c.screen;
    sys.extra_height = {{"Form1", c.dialog_grown}, {"cal", c.memo_grown}};
    auto& z = start();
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

// A taskbar takes the bottom of the screen (40 pixels at 100 % on Windows 10, 48 on Windows 11, as
// many more as the scale makes them), or another edge: the dialog's bottom gap, a quarter of its
// height, does not clear it. Both windows stay inside the work area, moved up (or left) by no more
// than that needs; the memo window still stands on the dialog's top edge, and where the work area is
// too low for it, on the work area's top edge.
struct WorkAreaPlacement {
  int dpi;
  platform::Size screen;
  platform::PixelArea area;
  Rect dialog, memo;
  const char* why;
};

const WorkAreaPlacement kWorkAreas[] = {
    // 100 %: H 95, H/4 24: a bottom taskbar of 40 lifts the dialog by 16, one of 48 by 24.
    {96, {1024, 768}, {0, 0, 1024, 768}, {484, 649, 964, 744}, {572, 127, 974, 649}, "100 %, no taskbar"},
    {96, {1024, 768}, {0, 0, 1024, 728}, {484, 633, 964, 728}, {572, 111, 974, 633}, "100 %, taskbar 40"},
    {96, {1024, 768}, {0, 0, 1024, 720}, {484, 625, 964, 720}, {572, 103, 974, 625}, "100 %, taskbar 48"},
    // 125 %: H 119, H/4 30; taskbars of 50 and 60.
    {120, {1920, 1080}, {0, 0, 1920, 1030}, {1245, 911, 1845, 1030}, {1354, 258, 1857, 911}, "125 %, taskbar 50"},
    {120, {1920, 1080}, {0, 0, 1920, 1020}, {1245, 901, 1845, 1020}, {1354, 248, 1857, 901}, "125 %, taskbar 60"},
    // 150 %: H 143, H/4 36; taskbars of 60 and 72.
    {144, {1920, 1080}, {0, 0, 1920, 1020}, {1110, 877, 1830, 1020}, {1242, 94, 1845, 877}, "150 %, taskbar 60"},
    {144, {1920, 1080}, {0, 0, 1920, 1008}, {1110, 865, 1830, 1008}, {1242, 82, 1845, 865}, "150 %, taskbar 72"},
    // 200 %: H 190, H/4 48; taskbars of 80 and 96.
    {192, {2560, 1600}, {0, 0, 2560, 1520}, {1480, 1330, 2440, 1520}, {1655, 286, 2459, 1330}, "200 %, taskbar 80"},
    {192, {2560, 1600}, {0, 0, 2560, 1504}, {1480, 1314, 2440, 1504}, {1655, 270, 2459, 1314}, "200 %, taskbar 96"},
    // 250 %: H 238, H/4 59; taskbars of 100 and 120.
    {240, {3840, 2160}, {0, 0, 3840, 2060}, {2490, 1822, 3690, 2060}, {2709, 517, 3714, 1822}, "250 %, taskbar 100"},
    {240, {3840, 2160}, {0, 0, 3840, 2040}, {2490, 1802, 3690, 2040}, {2709, 497, 3714, 1802}, "250 %, taskbar 120"},
    // A taskbar narrower than the dialog's bottom gap leaves both where the rule puts them.
    {192, {2560, 1600}, {0, 0, 2560, 1560}, {1480, 1362, 2440, 1552}, {1655, 318, 2459, 1362}, "200 %, taskbar 40"},
    // At the right edge, 62 pixels wide: the right gaps (60 and 50) do not clear it, both move left.
    {96, {1024, 768}, {0, 0, 962, 768}, {482, 649, 962, 744}, {560, 127, 962, 649}, "100 %, taskbar right"},
    // At the left edge: nothing comes near it.
    {96, {1024, 768}, {62, 0, 1024, 768}, {484, 649, 964, 744}, {572, 127, 974, 649}, "100 %, taskbar left"},
    // At the top edge, on a screen too low for the memo window above the dialog: it stands on the
    // work area's top edge instead of the screen's, under the taskbar.
    {96, {800, 600}, {0, 40, 800, 600}, {260, 481, 740, 576}, {348, 40, 750, 562}, "800 x 600, taskbar top"},
    // At the bottom of the same screen: the dialog goes up by 16, the memo window stays on the top.
    {96, {800, 600}, {0, 0, 800, 560}, {260, 465, 740, 560}, {348, 0, 750, 522}, "800 x 600, taskbar 40"},
};

TEST_F(PlacementTest, BothWindowsStayInsideTheWorkAreaMovedNoMoreThanNeeded) {
  for (const auto& c : kWorkAreas) {
    SCOPED_TRACE(c.why);
    sys.dpi = c.dpi;
    sys.screen = c.screen;
    sys.work = c.area;
    // At the start and when the tray opens them again.
    for (bool from_tray : {false, true}) {
      auto& z = start();
      if (from_tray) {
        z.form1.window.move(0, 0);
        z.memo.window.move(0, 0);
        sys.tray_mouse(0x204);
        sys.tray_mouse(0x203);
      }
      const Rect d = shown(z.form1.window), m = shown(z.memo.window);
      EXPECT_EQ(std::tie(d.left, d.top, d.right, d.bottom),
                std::tie(c.dialog.left, c.dialog.top, c.dialog.right, c.dialog.bottom));
      EXPECT_EQ(std::tie(m.left, m.top, m.right, m.bottom),
                std::tie(c.memo.left, c.memo.top, c.memo.right, c.memo.bottom));
      // Whatever the numbers: the dialog whole inside the work area, the memo window's caption in it.
      EXPECT_GE(d.left, c.area.left);
      EXPECT_GE(d.top, c.area.top);
      EXPECT_LE(d.right, c.area.right);
      EXPECT_LE(d.bottom, c.area.bottom);
      EXPECT_GE(m.top, c.area.top);
      EXPECT_LE(m.right, c.area.right);
      app.reset();
    }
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
