// The desk's bitmap: where each monitor's pixels stand when the system tiles the wallpaper from the
// primary monitor's top-left corner (Windows 7) or spans it over the desk's bounding box (Windows 8
// and later).
#include <gtest/gtest.h>

#include <vector>

#include "desk_shown.h"
#include "wallpaper/desk.h"

namespace zel::test {
namespace {

using desk::Piece;
using desk::Rule;
using platform::Monitor;

// Checks desk::layout from two sides: against tables of expected sizes and pieces, and pixel by
// pixel against shown_pixel, which works out what the system shows without using the layout. A
// table entry carries the monitors and the rule as input and the layout as the expected outcome.
// The parameterised test computes the layout once, compares it field by field, then hands the same
// layout to the pixel check, which marks an owner for the bitmap pixels the pieces cover. A slip
// in a table and a slip in the layout therefore have to agree with the shown rule as well before a
// case passes. The empty desk has a test of its own.
struct DeskCase {
  const char* what;
  // In the tables a monitor reads left, top, width, height, primary flag. Left and top are desk
  // coordinates and may be negative; the position in this list is the number the pieces refer to.
  std::vector<Monitor> monitors;
  Rule rule;
  // The expected bitmap size: the bounding box of the monitors with area when several are laid
  // out, otherwise the size of the one monitor used.
  int width, height;
  // False also when the list holds more than one monitor but a single one is used, as with a
  // monitor without area or a desk that is too large.
  bool several;
  // A piece reads monitor, from_x, from_y, x, y, width, height: the from pair is the corner inside
  // the monitor, x and y the corner in the bitmap. So {1, 640, 0, 0, 1080, 640, 1024} puts the
  // part of monitor 1 that starts 640 pixels from its left edge at bitmap pixel (0, 1080).
  std::vector<Piece> pieces;
};

// Holds no state; it exists so that the tiled and the spanned tables run through one test body.
class DeskTest : public ::testing::TestWithParam<DeskCase> {};

// Every pixel of every monitor stands in the bitmap exactly once, where the system shows it by the
// layout's rule (one monitor: its bitmap as it is, from its own corner).
void expect_each_monitor_pixel_once(const std::vector<Monitor>& monitors, const desk::Layout& l) {
  // One entry per bitmap pixel, row by row, holding the index of the monitor that shows it.
  // Monitor indices start at 0, so -1 can stand for none. The cast comes first so that the product
  // is computed in size_t rather than int.
  std::vector<int> owner(static_cast<std::size_t>(l.width) * l.height, -1);
  for (const Piece& p : l.pieces) {
    // The index counts the monitors without area too, so the list must be the very one the layout
    // was made from.
    const Monitor& m = monitors[p.monitor];
    // The bounds are asserted before the loops because the pixel positions below index the owner
    // table. A failed ASSERT leaves this function but not the calling test.
    ASSERT_GE(p.x, 0);
    ASSERT_GE(p.y, 0);
    ASSERT_LE(p.x + p.width, l.width);
    ASSERT_LE(p.y + p.height, l.height);
    ASSERT_LE(p.from_x + p.width, m.width);
    ASSERT_LE(p.from_y + p.height, m.height);
    for (int v = 0; v < p.height; ++v) {
      for (int u = 0; u < p.width; ++u) {
        // A layout of one monitor is checked as Tile whatever rule was asked for, since that
        // counts from the primary's corner. In the spanned desk that is too large, the box starts
        // at -30000, so Span would put the primary's first pixel at x = 30000 of a bitmap 3840
        // wide; Tile gives 0.
        const BitmapPixel b = shown_pixel(l.several ? l.rule : Rule::Tile, monitors, l.width, l.height,
                                          m.left + p.from_x + u, m.top + p.from_y + v);
        // These two must stop on failure: once b equals the piece's own position, the bounds
        // asserted above keep the index into the owner table in range.
        ASSERT_EQ(b.x, p.x + u);
        ASSERT_EQ(b.y, p.y + v);
        int& o = owner[static_cast<std::size_t>(b.y) * l.width + b.x];
        // Any earlier owner fails here, including the same monitor through another of its pieces.
        ASSERT_EQ(o, -1) << "a bitmap pixel shown on two monitors at " << b.x << "," << b.y;
        o = p.monitor;
      }
    }
  }
  // The loops above visit just what the pieces cover, so a missing piece would go unnoticed there.
  // Pieces cannot overlap by now, so a sum below the monitor's area means pixels left out. The
  // monitor across the primary's left edge gives 640 * 1024 twice, which is its full 1280 * 1024.
  for (std::size_t k = 0; k < monitors.size(); ++k) {
    long long area = 0;
    for (const Piece& p : l.pieces)
      if (p.monitor == static_cast<int>(k)) area += static_cast<long long>(p.width) * p.height;
    // Monitors without area have no pieces to add up. With a single monitor laid out, others may
    // be left out on purpose, like the 30000 pixel wide one, whose sum stays 0.
    if (monitors[k].width > 0 && monitors[k].height > 0 && l.several) {
      EXPECT_EQ(area, static_cast<long long>(monitors[k].width) * monitors[k].height) << "monitor " << k;
    }
  }
}

TEST_P(DeskTest, LaysEveryMonitorWhereTheSystemShowsIt) {
  const DeskCase& c = GetParam();
  const desk::Layout l = desk::layout(c.monitors, c.rule);
  // EXPECT rather than ASSERT, so one run reports all the fields that differ. The case's text is
  // added because the suites give no name generator and the cases are just numbered.
  EXPECT_EQ(l.width, c.width) << c.what;
  EXPECT_EQ(l.height, c.height) << c.what;
  EXPECT_EQ(l.several, c.several) << c.what;
  // With one monitor laid out, the rule the layout reports is left open; the pixel check does not
  // read it then either.
  if (c.several) {
    EXPECT_EQ(l.rule, c.rule) << c.what;
  }
  // Compares the order as well: pieces follow the monitor list, and the parts of a split monitor
  // go from its left or top part onwards.
  EXPECT_EQ(l.pieces, c.pieces) << c.what;
  // Runs even when the comparisons above failed, so it takes its sizes from the layout and not
  // from the table.
  expect_each_monitor_pixel_once(c.monitors, l);
}

// A tiled position is the offset from the primary's corner, wrapped by the bitmap's size. With
// monitors from -2560 to 2360 the width is 4920, so the left one lands at -2560 + 4920 = 2360. A
// monitor splits where it crosses the primary's edge: with its top at -200 in a bitmap 1280 high,
// its first 200 rows go to 1080 and the other 824 start at row 0.
INSTANTIATE_TEST_SUITE_P(
    Tiled, DeskTest,
    ::testing::Values(
        DeskCase{"one monitor: its own size, not tiled",
                 {{0, 0, 1920, 1080, true}},
                 Rule::Tile,
                 1920,
                 1080,
                 false,
                 {{0, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"side by side, a lower one right of the primary: an area below it no monitor shows",
                 {{0, 0, 1920, 1080, true}, {1920, 0, 1280, 1024, false}},
                 Rule::Tile,
                 3200,
                 1080,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 0, 1280, 1024}}},
        DeskCase{"left of the primary: wrapped round to the right",
                 {{0, 0, 1920, 1080, true}, {-1920, 0, 1920, 1080, false}},
                 Rule::Tile,
                 3840,
                 1080,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 0, 1920, 1080}}},
        DeskCase{"above the primary: wrapped round to the bottom",
                 {{0, 0, 1920, 1080, true}, {0, -1200, 1600, 1200, false}},
                 Rule::Tile,
                 1920,
                 2280,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 0, 1080, 1600, 1200}}},
        DeskCase{"below the primary",
                 {{0, 0, 1920, 1080, true}, {160, 1080, 1600, 1200, false}},
                 Rule::Tile,
                 1920,
                 2280,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 160, 1080, 1600, 1200}}},
        DeskCase{"above and across the primary's left edge: two pieces",
                 {{0, 0, 1920, 1080, true}, {-640, -1024, 1280, 1024, false}},
                 Rule::Tile,
                 2560,
                 2104,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 1080, 640, 1024}, {1, 640, 0, 0, 1080, 640, 1024}}},
        DeskCase{"left of and across the primary's top edge: two pieces",
                 {{0, 0, 1920, 1080, true}, {-1280, -200, 1280, 1024, false}},
                 Rule::Tile,
                 3200,
                 1280,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 1080, 1280, 200}, {1, 0, 200, 1920, 0, 1280, 824}}},
        DeskCase{"portrait monitors, one left of and above the primary: two pieces",
                 {{0, 0, 1080, 1920, true}, {-1080, -300, 1080, 1920, false}},
                 Rule::Tile,
                 2160,
                 2220,
                 true,
                 {{0, 0, 0, 0, 0, 1080, 1920}, {1, 0, 0, 1080, 1920, 1080, 300}, {1, 0, 300, 1080, 0, 1080, 1620}}},
        DeskCase{"a large one left, a portrait one right of a small primary: uncovered areas under two",
                 {{0, 0, 1280, 1024, true}, {-2560, 0, 2560, 1440, false}, {1280, 0, 1080, 1920, false}},
                 Rule::Tile,
                 4920,
                 1920,
                 true,
                 {{0, 0, 0, 0, 0, 1280, 1024}, {1, 0, 0, 2360, 0, 2560, 1440}, {2, 0, 0, 1280, 0, 1080, 1920}}},
        DeskCase{"a gap between the primary and a monitor right of it",
                 {{0, 0, 1024, 768, true}, {1124, 0, 800, 600, false}},
                 Rule::Tile,
                 1924,
                 768,
                 true,
                 {{0, 0, 0, 0, 0, 1024, 768}, {1, 0, 0, 1124, 0, 800, 600}}},
        DeskCase{"a gap between the primary and a lower monitor left of it",
                 {{0, 0, 800, 600, true}, {-900, 100, 800, 600, false}},
                 Rule::Tile,
                 1700,
                 700,
                 true,
                 {{0, 0, 0, 0, 0, 800, 600}, {1, 0, 0, 800, 100, 800, 600}}},
        DeskCase{"the primary listed last; positions relative to its corner",
                 {{1920, 0, 1920, 1080, false}, {0, 0, 1920, 1080, true}},
                 Rule::Tile,
                 3840,
                 1080,
                 true,
                 {{0, 0, 0, 1920, 0, 1920, 1080}, {1, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"no monitor flagged primary: the first one is",
                 {{0, 0, 800, 600, false}, {800, 0, 800, 600, false}},
                 Rule::Tile,
                 1600,
                 600,
                 true,
                 {{0, 0, 0, 0, 0, 800, 600}, {1, 0, 0, 800, 0, 800, 600}}},
        DeskCase{"a monitor without area is left out: one monitor",
                 {{0, 0, 1920, 1080, true}, {1920, 0, 0, 1080, false}},
                 Rule::Tile,
                 1920,
                 1080,
                 false,
                 {{0, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"a desk beyond the bitmap's limits: the primary alone",
                 {{0, 0, 3840, 2160, true}, {3840, 0, 30000, 2160, false}},
                 Rule::Tile,
                 3840,
                 2160,
                 false,
                 {{0, 0, 0, 0, 0, 3840, 2160}}}));

// The same desks spanned: every monitor in one piece at its place from the bounding box's corner.
INSTANTIATE_TEST_SUITE_P(
    Spanned, DeskTest,
    ::testing::Values(
        DeskCase{"one monitor: its own size, as tiled",
                 {{0, 0, 1920, 1080, true}},
                 Rule::Span,
                 1920,
                 1080,
                 false,
                 {{0, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"side by side, a lower one right of the primary: as tiled",
                 {{0, 0, 1920, 1080, true}, {1920, 0, 1280, 1024, false}},
                 Rule::Span,
                 3200,
                 1080,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 1920, 0, 1280, 1024}}},
        DeskCase{"left of the primary: the primary on the right",
                 {{0, 0, 1920, 1080, true}, {-1920, 0, 1920, 1080, false}},
                 Rule::Span,
                 3840,
                 1080,
                 true,
                 {{0, 0, 0, 1920, 0, 1920, 1080}, {1, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"above the primary: the primary at the bottom",
                 {{0, 0, 1920, 1080, true}, {0, -1200, 1600, 1200, false}},
                 Rule::Span,
                 1920,
                 2280,
                 true,
                 {{0, 0, 0, 0, 1200, 1920, 1080}, {1, 0, 0, 0, 0, 1600, 1200}}},
        DeskCase{"below the primary: as tiled",
                 {{0, 0, 1920, 1080, true}, {160, 1080, 1600, 1200, false}},
                 Rule::Span,
                 1920,
                 2280,
                 true,
                 {{0, 0, 0, 0, 0, 1920, 1080}, {1, 0, 0, 160, 1080, 1600, 1200}}},
        DeskCase{"above and across the primary's left edge: one piece",
                 {{0, 0, 1920, 1080, true}, {-640, -1024, 1280, 1024, false}},
                 Rule::Span,
                 2560,
                 2104,
                 true,
                 {{0, 0, 0, 640, 1024, 1920, 1080}, {1, 0, 0, 0, 0, 1280, 1024}}},
        DeskCase{"left of and across the primary's top edge: one piece",
                 {{0, 0, 1920, 1080, true}, {-1280, -200, 1280, 1024, false}},
                 Rule::Span,
                 3200,
                 1280,
                 true,
                 {{0, 0, 0, 1280, 200, 1920, 1080}, {1, 0, 0, 0, 0, 1280, 1024}}},
        DeskCase{"portrait monitors, one left of and above the primary",
                 {{0, 0, 1080, 1920, true}, {-1080, -300, 1080, 1920, false}},
                 Rule::Span,
                 2160,
                 2220,
                 true,
                 {{0, 0, 0, 1080, 300, 1080, 1920}, {1, 0, 0, 0, 0, 1080, 1920}}},
        DeskCase{"a large one left, a portrait one right of a small primary",
                 {{0, 0, 1280, 1024, true}, {-2560, 0, 2560, 1440, false}, {1280, 0, 1080, 1920, false}},
                 Rule::Span,
                 4920,
                 1920,
                 true,
                 {{0, 0, 0, 2560, 0, 1280, 1024}, {1, 0, 0, 0, 0, 2560, 1440}, {2, 0, 0, 3840, 0, 1080, 1920}}},
        DeskCase{"a gap between the primary and a monitor right of it: as tiled",
                 {{0, 0, 1024, 768, true}, {1124, 0, 800, 600, false}},
                 Rule::Span,
                 1924,
                 768,
                 true,
                 {{0, 0, 0, 0, 0, 1024, 768}, {1, 0, 0, 1124, 0, 800, 600}}},
        DeskCase{"a gap between the primary and a lower monitor left of it",
                 {{0, 0, 800, 600, true}, {-900, 100, 800, 600, false}},
                 Rule::Span,
                 1700,
                 700,
                 true,
                 {{0, 0, 0, 900, 0, 800, 600}, {1, 0, 0, 0, 100, 800, 600}}},
        DeskCase{"the primary listed last",
                 {{1920, 0, 1920, 1080, false}, {0, 0, 1920, 1080, true}},
                 Rule::Span,
                 3840,
                 1080,
                 true,
                 {{0, 0, 0, 1920, 0, 1920, 1080}, {1, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"a monitor without area is left out: one monitor",
                 {{0, 0, 1920, 1080, true}, {1920, 0, 0, 1080, false}},
                 Rule::Span,
                 1920,
                 1080,
                 false,
                 {{0, 0, 0, 0, 0, 1920, 1080}}},
        DeskCase{"a desk beyond the bitmap's limits: the primary alone",
                 {{0, 0, 3840, 2160, true}, {-30000, 0, 30000, 2160, false}},
                 Rule::Span,
                 3840,
                 2160,
                 false,
                 {{0, 0, 0, 0, 0, 3840, 2160}}}));

// An empty list is valid input: the result is a layout of width 0 without pieces, under either
// rule.
TEST(DeskLayoutTest, NoMonitorGivesNoBitmap) {
  for (const Rule rule : {Rule::Tile, Rule::Span}) {
    const desk::Layout l = desk::layout({}, rule);
    EXPECT_EQ(l.width, 0);
    EXPECT_TRUE(l.pieces.empty());
  }
}

}  // namespace
}  // namespace zel::test
