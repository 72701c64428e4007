// The two windows' layouts as rules that hold whatever the numbers: every control inside its window,
// no control on another, option buttons inside their frame, two to a frame, "on" before "off". The
// numbers themselves are checked only where they are the point: the windows' outer sizes and the
// places of the controls the user aims at most.
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <vector>

#include "harness.h"

namespace zel::test {
namespace {

using toolkit::Bounds;
using toolkit::Control;
using toolkit::Kind;
using toolkit::Window;

int right(const Bounds& b) { return b.left + b.width; }
int bottom(const Bounds& b) { return b.top + b.height; }

// How far two rectangles reach into each other: the smaller of the two depths, 0 when apart.
int overlap(const Bounds& a, const Bounds& b) {
  const int x = std::min(right(a), right(b)) - std::max(a.left, b.left);
  const int y = std::min(bottom(a), bottom(b)) - std::max(a.top, b.top);
  return std::max(0, std::min(x, y));
}

// The layout lets neighbours share one edge row of pixels at 100 % (15 twips), as the labels above
// the slider and the colour swatch above its button do; anything deeper hides part of a control.
constexpr int kSharedEdge = 15;

// Checks the rules for one window.
void expect_laid_out(const Window& w) {
  SCOPED_TRACE(w.name());
  const Bounds& outer = w.bounds();
  std::vector<const Control*> top_level;
  for (const Control* c : w.controls()) {
    if (c->kind() == Kind::Timer) continue;  // a timer has no place on the screen
    SCOPED_TRACE(c->name());
    const Bounds& b = c->bounds();
    EXPECT_GT(b.width, 0);
    EXPECT_GT(b.height, 0);
    EXPECT_EQ(c->window(), &w);
    if (const Control* frame = c->container()) {
      // Inside its frame, in the frame's own coordinates.
      EXPECT_EQ(c->kind(), Kind::OptionButton);
      EXPECT_EQ(frame->kind(), Kind::Frame);
      EXPECT_GE(b.left, 0);
      EXPECT_GE(b.top, 0);
      EXPECT_LE(right(b), frame->bounds().width);
      EXPECT_LE(bottom(b), frame->bounds().height);
    } else {
      // Inside the window's outer size (the backend makes the window larger where the system's
      // frames leave less room, never the controls smaller).
      EXPECT_GE(b.left, 0);
      EXPECT_GE(b.top, 0);
      EXPECT_LT(right(b), outer.width);
      EXPECT_LT(bottom(b), outer.height);
      top_level.push_back(c);
    }
  }
  // No two controls on each other: the frames hold their option buttons inside, and nothing else.
  for (std::size_t a = 0; a < w.controls().size(); ++a) {
    for (std::size_t b = a + 1; b < w.controls().size(); ++b) {
      const Control* p = w.controls()[a];
      const Control* q = w.controls()[b];
      if (p->container() != q->container()) continue;  // a frame's buttons are checked among themselves
      EXPECT_LE(overlap(p->bounds(), q->bounds()), kSharedEdge) << p->name() << " and " << q->name();
    }
  }
  // Each frame: two option buttons, side by side in one row.
  for (const Control* frame : top_level) {
    if (frame->kind() != Kind::Frame) continue;
    std::vector<const Control*> options;
    for (const Control* c : w.controls())
      if (c->container() == frame) options.push_back(c);
    ASSERT_EQ(options.size(), 2u) << frame->name();
    EXPECT_EQ(options[0]->bounds().top, options[1]->bounds().top) << frame->name();
  }
}

class LayoutTest : public ProgramTest {
 protected:
  LayoutTest() {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
  }
};

TEST_F(LayoutTest, BothWindowsKeepTheRules) {
  auto& z = start();
  expect_laid_out(z.form1.window);
  expect_laid_out(z.memo.window);
}

TEST_F(LayoutTest, EachSwitchHasOnThenOffInItsOwnFrame) {
  auto& f = start().form1;
  struct Switch {
    const toolkit::Frame* frame;
    const toolkit::OptionButton *on, *off;
  } switches[] = {
      {&f.Frame1, &f.Option1, &f.Option2}, {&f.Frame2, &f.Option4, &f.Option3}, {&f.Frame3, &f.Option5, &f.Option6}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.frame->name());
    EXPECT_EQ(s.on->container(), s.frame);
    EXPECT_EQ(s.off->container(), s.frame);
    EXPECT_EQ(s.on->caption(), "on");
    EXPECT_EQ(s.off->caption(), "off");
    EXPECT_LE(right(s.on->bounds()), s.off->bounds().left);
  }
}

// The rules above catch a control that moved onto another or out of its window; these numbers are
// the ones the user and the end-to-end driver depend on exactly.
TEST_F(LayoutTest, TheOuterSizesAndTheKeyPlaces) {
  auto& z = start();
  struct Place {
    const Control* c;
    Bounds b;
  } places[] = {
      {&z.form1.window, {0, 0, 7200, 1425}},        // the dialog's outer size
      {&z.memo.window, {0, 0, 6030, 7830}},         // the memo window's
      {&z.form1.Command3, {6360, 0, 735, 615}},     // change now, top right
      {&z.form1.Command1, {6120, 1080, 975, 255}},  // 終了, bottom right
      {&z.form1.HScroll1, {120, 960, 2535, 255}},   // the interval slider
      {&z.memo.Text1, {120, 0, 5775, 7455}},        // the memo's text
      {&z.memo.Command1, {5040, 7560, 855, 255}},   // the memo's 閉じる
  };
  for (const auto& p : places) {
    SCOPED_TRACE(p.c->name());
    const Bounds& b = p.c->bounds();
    if (p.c->kind() != Kind::Window) {
      EXPECT_EQ(b.left, p.b.left);
      EXPECT_EQ(b.top, p.b.top);
    }
    EXPECT_EQ(b.width, p.b.width);
    EXPECT_EQ(b.height, p.b.height);
  }
}

// The rules fail where they should: a control moved onto another, out of its window, or out of its
// frame.
TEST(LayoutRulesTest, CatchAControlOutOfPlace) {
  struct Fault {
    const char* what;
    int control;  // 0: the label, 1: the button, 2: the option button; -1: none moved
    Bounds b;
  } faults[] = {
      {"nothing out of place", -1, {}},
      {"onto a neighbour", 1, {100, 100, 600, 255}},
      {"past the window's right edge", 1, {1000, 500, 600, 255}},
      {"past the window's bottom edge", 0, {0, 800, 600, 255}},
      {"left of the window", 0, {-30, 0, 600, 255}},
      {"out of its frame", 2, {240, 400, 495, 255}},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.what);
    Window w("w");
    w.set_bounds({0, 0, 1500, 1000});
    toolkit::Label label("label");
    toolkit::Button button("button");
    toolkit::Frame frame("frame");
    toolkit::OptionButton on("on"), off("off");
    w.add(label);
    w.add(button);
    w.add(frame);
    w.add(on, &frame);
    w.add(off, &frame);
    label.set_bounds({0, 0, 600, 255});
    button.set_bounds({700, 0, 600, 255});
    frame.set_bounds({0, 300, 1400, 615});
    on.set_bounds({240, 240, 495, 255});
    off.set_bounds({840, 240, 495, 255});
    Control* controls[] = {&label, &button, &on};
    if (f.control >= 0) controls[f.control]->set_bounds(f.b);
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      expect_laid_out(w);
    }
    if (f.control < 0) {
      EXPECT_EQ(failures.size(), 0) << "the rules refuse a sound layout";
    } else {
      EXPECT_GT(failures.size(), 0) << "the rules let it pass";
    }
  }
}

}  // namespace
}  // namespace zel::test
