// The desk's bitmap: where each monitor's pixels stand when Windows tiles the wallpaper from the
// primary monitor's top-left corner.
#include <gtest/gtest.h>

#include <vector>

#include "wallpaper/desk.h"

namespace zel::test {
namespace {

using desk::Piece;
using platform::Monitor;

struct DeskCase {
  const char* what;
  std::vector<Monitor> monitors;
  int width, height;
  bool tiled;
  std::vector<Piece> pieces;
};

class DeskTest : public ::testing::TestWithParam<DeskCase> {};

// Every pixel of every monitor stands in the bitmap exactly once, where tiling from the primary's
// corner shows it: desk pixel (X, Y) shows bitmap pixel (X mod width, Y mod height), X and Y
// counted from the primary's top-left.
void expect_each_monitor_pixel_once(const std::vector<Monitor>& monitors, const desk::Layout& l) {
  std::vector<int> owner(static_cast<std::size_t>(l.width) * l.height, -1);
  const Monitor* primary = &monitors.front();
  for (const Monitor& m : monitors)
    if (m.primary) primary = &m;
  for (const Piece& p : l.pieces) {
    const Monitor& m = monitors[p.monitor];
    ASSERT_GE(p.x, 0);
    ASSERT_GE(p.y, 0);
    ASSERT_LE(p.x + p.width, l.width);
    ASSERT_LE(p.y + p.height, l.height);
    ASSERT_LE(p.from_x + p.width, m.width);
    ASSERT_LE(p.from_y + p.height, m.height);
    for (int v = 0; v < p.height; ++v) {
      for (int u = 0; u < p.width; ++u) {
        const int dx = m.left - primary->left + p.from_x + u, dy = m.top - primary->top + p.from_y + v;
        const int bx = ((dx % l.width) + l.width) % l.width, by = ((dy % l.height) + l.height) % l.height;
        ASSERT_EQ(bx, p.x + u);
        ASSERT_EQ(by, p.y + v);
        int& o = owner[static_cast<std::size_t>(by) * l.width + bx];
        ASSERT_EQ(o, -1) << "a bitmap pixel shown on two monitors at " << bx << "," << by;
        o = p.monitor;
      }
    }
  }
  for (std::size_t k = 0; k < monitors.size(); ++k) {
    long long area = 0;
    for (const Piece& p : l.pieces)
      if (p.monitor == static_cast<int>(k)) area += static_cast<long long>(p.width) * p.height;
    if (monitors[k].width > 0 && monitors[k].height > 0 && l.tiled) {
      EXPECT_EQ(area, static_cast<long long>(monitors[k].width) * monitors[k].height) << "monitor " << k;
    }
  }
}

TEST_P(DeskTest, LaysEveryMonitorWhereTilingShowsIt) {
  const DeskCase& c = GetParam();
  const desk::Layout l = desk::layout(c.monitors);
  EXPECT_EQ(l.width, c.width) << c.what;
  EXPECT_EQ(l.height, c.height) << c.what;
  EXPECT_EQ(l.tiled, c.tiled) << c.what;
  EXPECT_EQ(l.pieces, c.pieces) << c.what;
  expect_each_monitor_pixel_once(c.monitors, l);
}

INSTANTIATE_TEST_SUITE_P(
    Desks, DeskTest,
    ::testing::Values(
        DeskCase{"one monitor: its own size, not tiled",
                 {{0, 0, 1920, 1080, true}},
                 1920,
                 1080,
                 false,
                 {{0, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"side by side, a lower one right of the primary: an area below it no monitor shows",
                 {{0, 0, 1920, 1080, true}, {1920, 0, 1280, 1024, false}},
                 3200,
                 1080,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 0, 1280, 1024}}},
        DeskCase{"left of the primary: wrapped round to the right",
                 {{0, 0, 1920, 1080, true}, {-1920, 0, 1920, 1080, false}},
                 3840,
                 1080,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 0, 1920, 1080}}},
        DeskCase{"above the primary: wrapped round to the bottom",
                 {{0, 0, 1920, 1080, true}, {0, -1200, 1600, 1200, false}},
                 1920,
                 2280,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 0, 1080, 1600, 1200}}},
        DeskCase{"above and across the primary's left edge: two pieces",
                 {{0, 0, 1920, 1080, true}, {-640, -1024, 1280, 1024, false}},
                 2560,
                 2104,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 1080, 640, 1024}, {1, 640, 0, 0, 1080, 640, 1024}}},
        DeskCase{"left of and across the primary's top edge: two pieces",
                 {{0, 0, 1920, 1080, true}, {-1280, -200, 1280, 1024, false}},
                 3200,
                 1280,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 1080, 1280, 200}, {1, 0, 200, 1920, 0, 1280, 824}}},
        DeskCase{"a large one left, a portrait one right of a small primary: uncovered areas under two",
                 {{0, 0, 1280, 1024, true}, {-2560, 0, 2560, 1440, false}, {1280, 0, 1080, 1920, false}},
                 4920,
                 1920,
                 true,
                 {{0, 0, 0, 0, 0, 1280, 1024}, {1, 0, 0, 2360, 0, 2560, 1440}, {2, 0, 0, 1280, 0, 1080, 1920}}},
        DeskCase{"the primary listed last; positions relative to its corner",
                 {{1920, 0, 1920, 1080, false}, {0, 0, 1920, 1080, true}},
                 3840,
                 1080,
                 true,
                 {{0, 0, 0, 1920, 0, 1920, 1080}, {1, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"no monitor flagged primary: the first one is",
                 {{0, 0, 800, 600, false}, {800, 0, 800, 600, false}},
                 1600,
                 600,
                 true,
                 {{0, 0, 0, 0, 0, 800, 600}, {1, 0, 0, 800, 0, 800, 600}}},
        DeskCase{"a monitor without area is left out: one monitor",
                 {{0, 0, 1920, 1080, true}, {1920, 0, 0, 1080, false}},
                 1920,
                 1080,
                 false,
                 {{0, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"a desk beyond the bitmap's limits: the primary alone",
                 {{0, 0, 3840, 2160, true}, {3840, 0, 30000, 2160, false}},
                 3840,
                 2160,
                 false,
                 {{0, 0, 0, 0, 0, 3840, 2160}}}));

TEST(DeskLayoutTest, NoMonitorGivesNoBitmap) {
  const desk::Layout l = desk::layout({});
  EXPECT_EQ(l.width, 0);
  EXPECT_TRUE(l.pieces.empty());
}

}  // namespace
}  // namespace zel::test
