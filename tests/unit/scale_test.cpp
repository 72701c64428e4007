// Twips and pixels at every display scale: the conversion, and where the dialog and the memo window
// stand on screens of laptops and desktops at 100 % to 250 %.
#include <algorithm>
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
// to pixels on its own. Where the memo window does not fit above the dialog it stands to its left:
//   memo:   right = the dialog's left, bottom = the dialog's bottom;
// and where it does not fit there either, in the screen's top-left corner. A window that would reach
// past the screen's top edge stands on it instead.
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
    // Screens too low for the memo window above the dialog: the rule would put its top 34 and 202
    // pixels above the screen. It stands to the dialog's left, its bottom level with the dialog's, or
    // moved down no further than the screen's top edge needs.
    {120, {1366, 768}, 0, 0, {691, 619, 1291, 738}, {188, 85, 691, 738}, "125 %, 1366 x 768"},
    {192, {1920, 1080}, 0, 0, {840, 842, 1800, 1032}, {36, 0, 840, 1044}, "200 %, 1920 x 1080"},
    // Too low and too narrow for either (402 + 480 pixels in 800): in the screen's top-left corner.
    {96, {800, 600}, 0, 0, {260, 481, 740, 576}, {0, 0, 402, 522}, "100 %, 800 x 600"},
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
    // Whatever the numbers: both windows on the screen, the memo window on the dialog's top edge, at
    // its left edge, or in the screen's top-left corner.
    EXPECT_GE(m.top, 0);
    EXPECT_LE(d.right, c.screen.width);
    EXPECT_LE(d.bottom, c.screen.height);
    EXPECT_LE(m.right, c.screen.width);
    EXPECT_TRUE(m.bottom == d.top || m.right == d.left || (m.left == 0 && m.top == 0));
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
// too low and too narrow for it there or beside the dialog, in the work area's top-left corner.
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
    // At the top edge, on a screen too low for the memo window above the dialog and too narrow
    // beside it: it stands in the work area's top-left corner, under the taskbar.
    {96, {800, 600}, {0, 40, 800, 600}, {260, 481, 740, 576}, {0, 40, 402, 562}, "800 x 600, taskbar top"},
    // At the bottom of the same screen: the dialog goes up by 16, the memo window stays in the corner.
    {96, {800, 600}, {0, 0, 800, 560}, {260, 465, 740, 560}, {0, 0, 402, 522}, "800 x 600, taskbar 40"},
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

// The memo window and the dialog lie apart, on screens of laptops and desktops at the scales Windows
// offers them (and 200 % on 1920 x 1080), with no taskbar or one of 40 or 48 pixels at 100 % (Windows
// 10 and 11; as many more as the scale makes them), at any edge; in some the system drew thicker
// frames. With the memo window opened at the start and then from the dialog's memo button, and
// opened from the tray, this is asserted:
//  - both windows lie whole inside the work area, each at its size;
//  - the dialog stands where its own rule puts it, whatever the memo window does;
//  - where the work area leaves room above the dialog, the memo window stands there as it always
//    has: its right edge an eighth of its width from the screen's (or on the work area's), its
//    bottom on the dialog's top edge;
//  - where it does not, the memo window stands to the dialog's left, its right edge on the dialog's
//    left edge and its bottom level with the dialog's (its top on the work area's where it is taller
//    than that leaves);
//  - either way the two outer rectangles share no pixel: neither covers anything of the other, the
//    memo window's row of buttons, the dialog's buttons, either caption;
//  - the memo window is in front of the dialog.
// A work area too narrow beside the dialog as well (800 x 600 at 100 %) leaves no place apart: the
// memo window stands in its top-left corner, in front, and the part of the dialog under it holds no
// control that takes a click. The dialog's controls are counted there from its laid-out top-left
// corner, as though it had no caption and no frame: higher and further left than they stand.
enum class Side { Above, Left, Corner };

struct Apart {
  int dpi;
  platform::Size screen;
  platform::PixelArea area;
  int grown;  // rows the backend added at each window's top
  Side side;
  const char* why;  // with the pixels the memo window has to spare above the dialog, or lacks there
};

const Apart kApart[] = {
    {96, {1024, 768}, {0, 0, 1024, 728}, 0, Side::Above, "100 %, 1024 x 768, taskbar 40: 111 to spare"},
    {96, {1366, 768}, {0, 0, 1366, 720}, 0, Side::Above, "100 %, 1366 x 768, taskbar 48: 103 to spare"},
    {120, {1440, 900}, {0, 0, 1440, 840}, 0, Side::Above, "125 %, 1440 x 900, taskbar 60: 68 to spare"},
    {120, {1536, 864}, {0, 0, 1536, 804}, 0, Side::Above, "125 %, 1536 x 864, taskbar 60: 32 to spare"},
    {120, {1920, 1080}, {0, 0, 1920, 1020}, 0, Side::Above, "125 %, 1920 x 1080, taskbar 60: 248 to spare"},
    {144, {1920, 1080}, {0, 0, 1920, 1008}, 0, Side::Above, "150 %, 1920 x 1080, taskbar 72: 82 to spare"},
    {144, {1920, 1080}, {0, 0, 1920, 1008}, 12, Side::Above, "150 %, 1920 x 1080, taskbar 72, frames 12 thicker: 58"},
    {168, {1920, 1200}, {0, 0, 1920, 1116}, 0, Side::Above, "175 %, 1920 x 1200, taskbar 84: 36 to spare"},
    {192, {2560, 1440}, {0, 0, 2560, 1344}, 0, Side::Above, "200 %, 2560 x 1440, taskbar 96: 110 to spare"},
    {192, {2160, 1350}, {0, 0, 2160, 1254}, 0, Side::Above, "200 %, 2160 x 1350, taskbar 96: 20 to spare"},
    {96, {1024, 600}, {0, 0, 1024, 552}, 0, Side::Left, "100 %, 1024 x 600, taskbar 48: 65 short"},
    {120, {1280, 800}, {0, 0, 1280, 800}, 0, Side::Left, "125 %, 1280 x 800, no taskbar: 2 short"},
    {120, {1280, 800}, {0, 0, 1280, 740}, 0, Side::Left, "125 %, 1280 x 800, taskbar 60: 32 short"},
    {120, {1366, 768}, {0, 0, 1366, 768}, 0, Side::Left, "125 %, 1366 x 768, no taskbar: 34 short"},
    {120, {1366, 768}, {0, 0, 1366, 718}, 0, Side::Left, "125 %, 1366 x 768, taskbar 50: 54 short"},
    {120, {1366, 768}, {0, 0, 1366, 708}, 0, Side::Left, "125 %, 1366 x 768, taskbar 60: 64 short"},
    {120, {1366, 768}, {0, 0, 1366, 708}, 10, Side::Left, "125 %, 1366 x 768, taskbar 60, frames 10 thicker: 84"},
    {120, {1366, 768}, {0, 60, 1366, 768}, 0, Side::Left, "125 %, 1366 x 768, taskbar 60 at the top: 94 short"},
    {120, {1366, 768}, {75, 0, 1366, 768}, 0, Side::Left, "125 %, 1366 x 768, taskbar 75 at the left: 34 short"},
    {120, {1366, 768}, {0, 0, 1261, 768}, 0, Side::Left, "125 %, 1366 x 768, taskbar 105 at the right: 34 short"},
    {120, {1536, 864}, {0, 0, 1536, 804}, 20, Side::Left, "125 %, 1536 x 864, taskbar 60, frames 20 thicker: 8"},
    {144, {1600, 900}, {0, 0, 1600, 828}, 0, Side::Left, "150 %, 1600 x 900, taskbar 72: 98 short"},
    {168, {1920, 1080}, {0, 0, 1920, 1010}, 0, Side::Left, "175 %, 1920 x 1080, taskbar 70: 70 short"},
    {168, {1920, 1080}, {0, 0, 1920, 996}, 0, Side::Left, "175 %, 1920 x 1080, taskbar 84: 84 short"},
    {192, {2048, 1152}, {0, 0, 2048, 1056}, 0, Side::Left, "200 %, 2048 x 1152, taskbar 96: 178 short"},
    {192,
     {1920, 1080},
     {0, 0, 1920, 1080},
     0,
     Side::Left,
     "200 %, 1920 x 1080, no taskbar: 202 short, and 12 taller than the room beside"},
    {96, {800, 600}, {0, 0, 800, 600}, 0, Side::Corner, "100 %, 800 x 600, no taskbar"},
    {96, {800, 600}, {0, 0, 800, 560}, 0, Side::Corner, "100 %, 800 x 600, taskbar 40"},
};

// Whether two rectangles share a pixel.
bool meet(const Rect& a, const Rect& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

TEST_F(PlacementTest, TheMemoWindowAndTheDialogLieApart) {
  for (const auto& c : kApart) {
    SCOPED_TRACE(c.why);
    sys.dpi = c.dpi;
    sys.screen = c.screen;
    sys.work = c.area;
    sys.extra_height = {{"Form1", c.grown}, {"cal", c.grown}};
    const Scale s(c.dpi);
    for (bool from_tray : {false, true}) {
      SCOPED_TRACE(from_tray ? "from the tray" : "from the dialog");
      auto& z = start();
      sys.tray_mouse(0x204);
      if (from_tray) {
        z.memo.window.move(0, 0);
        sys.tray_mouse(0x203);
      } else {
        z.form1.Command5.user_click();
      }
      ASSERT_TRUE(z.memo.window.visible());
      const Rect d = shown(z.form1.window), m = shown(z.memo.window);
      EXPECT_EQ(std::tie(d.right, d.bottom), std::tuple(std::min(c.screen.width - s.pixels(7200, 8), c.area.right),
                                                        std::min(c.screen.height - s.pixels(1425, 4), c.area.bottom)));
      EXPECT_EQ(std::tuple(d.right - d.left, d.bottom - d.top), std::tuple(s.pixels(7200), s.pixels(1425) + c.grown));
      EXPECT_EQ(std::tuple(m.right - m.left, m.bottom - m.top), std::tuple(s.pixels(6030), s.pixels(7830) + c.grown));
      for (const Rect& r : {d, m}) {
        EXPECT_GE(r.left, c.area.left);
        EXPECT_GE(r.top, c.area.top);
        EXPECT_LE(r.right, c.area.right);
        EXPECT_LE(r.bottom, c.area.bottom);
      }
      switch (c.side) {
        case Side::Above:
          EXPECT_EQ(m.right, std::min(c.screen.width - s.pixels(6030, 8), c.area.right));
          EXPECT_EQ(m.bottom, d.top);
          break;
        case Side::Left:
          EXPECT_EQ(m.right, d.left);
          EXPECT_TRUE(m.bottom == d.bottom || (m.top == c.area.top && m.bottom > d.bottom))
              << m.top << ".." << m.bottom;
          break;
        case Side::Corner:
          EXPECT_EQ(std::tie(m.left, m.top), std::tie(c.area.left, c.area.top));
          break;
      }
      if (c.side != Side::Corner) {
        EXPECT_FALSE(meet(m, d)) << "the memo window " << m.left << "," << m.top << ".." << m.right << "," << m.bottom;
      } else {
        for (const toolkit::Control* k : z.form1.window.controls()) {
          if (k->kind() == toolkit::Kind::Label || k->container()) continue;  // a frame holds its options
          const toolkit::Bounds& b = k->bounds();
          const int left = d.left + s.pixels(b.left), top = d.top + c.grown + s.pixels(b.top);
          EXPECT_FALSE(meet(m, {left, top, left + s.pixels(b.width), top + s.pixels(b.height)})) << k->name();
        }
      }
      EXPECT_TRUE(sys.memory_calls().in_front_of(z.memo.window.handle(), z.form1.window.handle()));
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
