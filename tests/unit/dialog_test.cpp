// The settings dialog: texts, initial choices, placement, closing and the colour button.
#include "harness.h"

namespace zel::test {
namespace {

class DialogTest : public ProgramTest {
 protected:
  DialogTest() {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
  }
};

TEST_F(DialogTest, CaptionsTooltipsAndStyle) {
  auto& f = start().form1;
  EXPECT_EQ(f.window.caption(), "ルポタ設定ダイアログ\u3000" + kAuthorCredit);
  EXPECT_TRUE(f.window.style().control_box);
  EXPECT_FALSE(f.window.style().min_button);
  EXPECT_FALSE(f.window.style().max_button);

  // The places are checked by the layout's rules and its key numbers (layout_test.cpp); the texts
  // here.
  struct Row {
    toolkit::Control* c;
    const char* caption;
    const char* tip;
  } rows[] = {
      {&f.Frame1, "Timer chenge", "設定した時間で壁紙がチェンジします。"},
      {&f.Option1, "on", "設定した時間で壁紙がチェンジします。"},
      {&f.Option2, "off", "設定した時間で壁紙がチェンジします。"},
      {&f.Frame2, "Randam chenge", "壁紙をランダムでチェンジします。"},
      {&f.Option4, "on", "壁紙をランダムでチェンジします。"},
      {&f.Option3, "off", "壁紙をランダムでチェンジします。"},
      {&f.Frame3, "Just fit", "画面に壁紙を自動でフィットさせます。"},
      {&f.Option5, "on", "画面に壁紙を自動でフィットさせます。"},
      {&f.Option6, "off", "画面に壁紙を自動でフィットさせます。"},
      {&f.Command3, "", "強制的に壁紙をチェンジします。"},
      {&f.Picture1, "", "余白部分の色です。"},
      {&f.Command4, "BG color", "余白部分の色を設定します。"},
      {&f.Command5, "メモ", "メモ画面を起動します。"},
      {&f.Command2, "閉じる", "このダイアログを閉じるだけです。"},
      {&f.Command1, "終了", "常駐を終了します。"},
      {&f.HScroll1, "", ""},
      {&f.Label3, "時間 --:--", ""},
      {&f.Label2, "", ""},
      {&f.Label1, "壁紙はチェンジしません", ""},
  };
  EXPECT_EQ(f.window.controls().size(), std::size(rows));  // every control is in the table
  for (const auto& r : rows) {
    SCOPED_TRACE(r.c->name());
    EXPECT_EQ(r.c->caption(), r.caption);
    EXPECT_EQ(r.c->tooltip(), r.tip);
    EXPECT_EQ(r.c->window(), &f.window);
  }
  EXPECT_EQ(f.Option1.container(), &f.Frame1);
  EXPECT_EQ(f.Option3.container(), &f.Frame2);
  EXPECT_EQ(f.Option6.container(), &f.Frame3);
  EXPECT_EQ(f.Command3.icon(), "zel_vazu");
  EXPECT_EQ(f.Label3.font().name, "ＭＳ Ｐゴシック");
  EXPECT_EQ(f.Label3.font().points, 9);
  EXPECT_TRUE(f.Label3.font().bold);
  EXPECT_EQ(f.Label3.font().charset, 128);
}

TEST_F(DialogTest, InitialChoices) {
  auto& f = start().form1;
  EXPECT_FALSE(f.Option1.value());
  EXPECT_TRUE(f.Option2.value());
  EXPECT_FALSE(f.Option4.value());
  EXPECT_TRUE(f.Option3.value());
  EXPECT_TRUE(f.Option5.value());
  EXPECT_FALSE(f.Option6.value());
  EXPECT_EQ(f.HScroll1.value(), 60);
  EXPECT_EQ(f.HScroll1.min(), 1);
  EXPECT_EQ(f.HScroll1.max(), 180);
  EXPECT_EQ(f.HScroll1.small_change(), 1);
  EXPECT_EQ(f.HScroll1.large_change(), 30);
  EXPECT_FALSE(f.Picture1.has_back_color());
}

TEST_F(DialogTest, PlacedAtTheBottomRightInTwips) {
  sys.screen = {1024, 768};
  auto& f = start().form1;
  // At 96 dpi: left 1024 - (480 + 60) = 484 pixels, top 768 - (95 + 24) = 649 pixels (the quarter
  // height, 356.25 twips, is 23.75 pixels), as the twips of those pixels.
  EXPECT_EQ(f.window.bounds().left, 7260);
  EXPECT_EQ(f.window.bounds().top, 9735);
}

TEST_F(DialogTest, CloseOnlyHidesAndReopeningShowsTheSameChoices) {
  auto& z = start();
  auto& f = z.form1;
  sys.tray_mouse(0x204);
  f.Option1.user_click();
  f.Option4.user_click();
  f.HScroll1.user_set_value(25);
  const std::string l1 = f.Label1.caption(), l2 = f.Label2.caption();
  f.Command2.user_click();
  EXPECT_FALSE(f.window.visible());
  sys.tray_mouse(0x204);
  EXPECT_TRUE(f.window.visible());
  EXPECT_TRUE(f.Option1.value());
  EXPECT_TRUE(f.Option4.value());
  EXPECT_EQ(f.HScroll1.value(), 25);
  EXPECT_EQ(f.Label1.caption(), l1);
  EXPECT_EQ(f.Label2.caption(), l2);
  // The title bar's close box does the same.
  f.window.user_close();
  EXPECT_FALSE(f.window.visible());
  EXPECT_TRUE(z.running());
  EXPECT_TRUE(f.Option4.value());
}

TEST_F(DialogTest, ColourButtonCancelChangesNothingAndAChoiceSetsTheMarginAndSwatch) {
  auto& z = start();
  auto& f = z.form1;
  const auto messages = sys.messages.size();
  const auto wallpapers = sys.memory_calls().wallpaper.size();
  f.Command4.user_click();  // Cancel
  EXPECT_FALSE(z.bg_col.has_value());
  EXPECT_FALSE(f.Picture1.has_back_color());
  sys.colour_answers.push_back(0x00336699u);
  f.Command4.user_click();
  EXPECT_EQ(z.bg_col, 0x00336699u);
  EXPECT_EQ(f.Picture1.back_color(), 0x00336699u);
  f.Command4.user_click();  // Cancel again: the choice stays
  EXPECT_EQ(z.bg_col, 0x00336699u);
  // The dialog starts from its own colour, then from the one it last gave.
  EXPECT_EQ(sys.colour_dialog_starts, (std::vector<std::uint32_t>{0u, 0u, 0x00336699u}));
  EXPECT_EQ(sys.messages.size(), messages);
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), wallpapers);  // no change by itself
}

TEST_F(DialogTest, ChangeNowChangesTheWallpaper) {
  picture("b.bmp", 4, 4, 0xFF00);
  auto& z = start();
  const int before = z.i;
  z.form1.Command3.user_click();
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), 2u);
  EXPECT_NE(z.i, before);
}

// The dialog's keys, as the system hands them to it: Tab goes round the tab stops, an arrow key goes
// to the focused option button. The in-memory backend keeps Windows' rule that a radio button
// gaining the focus unselected reports a click, so a tab stop on an unselected button would switch
// its choice.
struct Choices {
  bool timer, random, fit;
  bool operator==(const Choices&) const = default;
};

Choices choices(const Form1& f) { return {f.timer_on(), f.random_change_on(), f.fit_on()}; }

std::string focused_name(const platform::memory::MemoryPlatform& sys) {
  const toolkit::Control* c = sys.focused_control();
  return c ? c->name() : "(none)";
}

TEST_F(DialogTest, TabRoundTheDialogStopsAtEachFramesSelectedButtonAndChangesNoChoice) {
  const Choices cases[] = {{false, false, true}, {true, true, false}, {true, false, false}, {false, true, true}};
  for (const Choices& c : cases) {
    SCOPED_TRACE(::testing::Message() << "timer " << c.timer << ", random " << c.random << ", fit " << c.fit);
    auto& z = start();
    auto& f = z.form1;
    f.set_timer_on(c.timer);
    f.set_random_change_on(c.random);
    f.set_fit_on(c.fit);
    const std::string label1 = f.Label1.caption(), label2 = f.Label2.caption();
    sys.tray_mouse(0x204);  // opened from the tray: the focus on 終了
    const std::vector<std::string> round = {"HScroll1",
                                            c.timer ? "Option1" : "Option2",
                                            c.random ? "Option4" : "Option3",
                                            c.fit ? "Option5" : "Option6",
                                            "Command3",
                                            "Command4",
                                            "Command5",
                                            "Command2",
                                            "Command1"};
    // Twice round forward, then twice back.
    std::vector<std::string> seen, back;
    for (std::size_t k = 0; k < 2 * round.size(); ++k) {
      sys.press_key(toolkit::kKeyTab);
      seen.push_back(focused_name(sys));
    }
    for (std::size_t k = 0; k < 2 * round.size(); ++k) {
      sys.press_key(toolkit::kKeyTab, toolkit::kShift);
      back.push_back(focused_name(sys));
    }
    std::vector<std::string> want = round;
    want.insert(want.end(), round.begin(), round.end());
    EXPECT_EQ(seen, want);
    std::vector<std::string> want_back(want.rbegin() + 1, want.rend());
    want_back.push_back("Command1");
    EXPECT_EQ(back, want_back);
    EXPECT_EQ(choices(f), c);
    EXPECT_EQ(z.Timer1.enabled(), c.timer);
    EXPECT_EQ(f.Label1.caption(), label1);
    EXPECT_EQ(f.Label2.caption(), label2);
    app.reset();
  }
}

TEST_F(DialogTest, ArrowKeysMoveWithinTheFrameAndSelectAsAClickWould) {
  auto& z = start();
  auto& f = z.form1;
  sys.tray_mouse(0x204);
  sys.press_key(toolkit::kKeyTab);
  sys.press_key(toolkit::kKeyTab);
  ASSERT_EQ(focused_name(sys), "Option2");
  // Right and down go to the next button, left and up to the previous one, round the pair; each
  // selects the button it reaches, with its click handling.
  const struct {
    int key;
    const char* lands;
    bool timer;
  } steps[] = {{toolkit::kKeyRight, "Option1", true},
               {toolkit::kKeyRight, "Option2", false},
               {toolkit::kKeyUp, "Option1", true},
               {toolkit::kKeyDown, "Option2", false},
               {toolkit::kKeyLeft, "Option1", true}};
  for (const auto& step : steps) {
    sys.press_key(step.key);
    EXPECT_EQ(focused_name(sys), step.lands);
    EXPECT_EQ(f.timer_on(), step.timer);
    EXPECT_EQ(z.Timer1.enabled(), step.timer);
    EXPECT_EQ(f.Label3.caption() == "時間 --:--", !step.timer);
  }
  // The other frames keep their choices; Tab leaves the frame at the button now selected.
  EXPECT_EQ(choices(f), (Choices{true, false, true}));
  sys.press_key(toolkit::kKeyTab);
  EXPECT_EQ(focused_name(sys), "Option3");
  sys.press_key(toolkit::kKeyTab, toolkit::kShift);
  EXPECT_EQ(focused_name(sys), "Option1");
  sys.press_key(toolkit::kKeyTab, toolkit::kShift);
  EXPECT_EQ(focused_name(sys), "HScroll1");
  // An arrow key on a control that is no option button moves nothing here.
  sys.press_key(toolkit::kKeyRight);
  EXPECT_EQ(focused_name(sys), "HScroll1");
  EXPECT_EQ(choices(f), (Choices{true, false, true}));
}

// The tray's click lets the program take the foreground; the dialog and the memo window ask for it
// before they show. Where the system refuses (the user went on elsewhere), they open all the same.
TEST_F(DialogTest, OpenedFromTheTrayBothWindowsAskForTheForegroundFirst) {
  for (bool granted : {true, false}) {
    SCOPED_TRACE(granted ? "granted" : "refused");
    auto& z = start();
    auto& calls = sys.memory_calls();
    calls.may_take_foreground = granted;
    calls.log.clear();
    sys.tray_mouse(0x204);
    ASSERT_FALSE(calls.log.empty());
    EXPECT_EQ(calls.log.front(), "SetForegroundWindow");
    EXPECT_EQ(calls.foreground_calls.back(), z.form1.window.handle());
    EXPECT_TRUE(z.form1.window.visible());
    EXPECT_EQ(calls.focused(), z.form1.window.handle());
    calls.log.clear();
    sys.tray_mouse(0x203);
    ASSERT_FALSE(calls.log.empty());
    EXPECT_EQ(calls.log.front(), "SetForegroundWindow");
    EXPECT_EQ(calls.foreground_calls.back(), z.memo.window.handle());
    EXPECT_TRUE(z.memo.window.visible());
    EXPECT_EQ(calls.focused(), z.memo.Text1.handle());
    EXPECT_EQ(calls.foreground(), granted ? z.memo.window.handle() : 0u);
    app.reset();
    calls.may_take_foreground = true;
  }
}

}  // namespace
}  // namespace zel::test
