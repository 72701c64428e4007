// The memo window: its layout, its two ways of opening, closing, the date stamp and the keys.
#include <functional>
#include <tuple>

#include "harness.h"
#include "memo/memo_record.h"

namespace zel::test {
namespace {

class MemoWindowTest : public ProgramTest {
 protected:
  MemoWindowTest() {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
    write_bytes(data("zeltxt.dat"), {'"', '"', '\r', '\n'});  // an empty memo: the window stays closed
  }
  std::string memo_file() const {
    const auto b = read_bytes(data("zeltxt.dat"));
    return {b.begin(), b.end()};
  }
  // The memo as the file holds it, in UTF-8.
  std::string memo_text() { return memo_record::decode(sys, read_bytes(data("zeltxt.dat"))).value_or("?"); }
};

TEST_F(MemoWindowTest, TextsStyleAndTheButtonsBelowTheText) {
  auto& z = make();
  auto& m = z.memo;
  EXPECT_EQ(m.window.caption(), "メモ");
  EXPECT_EQ(m.window.style().border, toolkit::Window::Border::FixedToolWindow);
  EXPECT_FALSE(m.window.style().control_box);  // no close box: only 閉じる and Ctrl+Enter close it
  EXPECT_FALSE(m.window.style().min_button);
  EXPECT_FALSE(m.window.style().max_button);
  EXPECT_FALSE(m.window.style().icon.empty());
  EXPECT_NE(m.window.style().icon, z.PIC.icon());
  EXPECT_TRUE(m.Text1.multi_line);
  EXPECT_TRUE(m.Text1.vertical_scroll);
  EXPECT_FALSE(m.Text1.border);
  EXPECT_EQ(m.Text1.back_color, 0x8000000Fu);

  // The places are checked by the layout's rules and its key numbers (layout_test.cpp); the order
  // of the buttons along the bottom and the texts here.
  struct Case {
    toolkit::Control* control;
    std::string caption, tooltip;
  } cases[] = {
      {&m.Text1, "", ""},
      {&m.Command2, "今日のバックアップ", "メモのバックアップをzel_vazuのフォルダに取ります。"},
      {&m.Command3, "Today", "ｃｔｒｌ+T でクリップボードに日付のみ転送…"},
      {&m.Command1, "閉じる", "ｃｔｒｌ+Retrun"},
      {&m.Timer1, "", ""},
  };
  EXPECT_EQ(m.window.controls().size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control->name());
    if (c.control->kind() == toolkit::Kind::Button) {
      EXPECT_EQ(c.control->caption(), c.caption);
      EXPECT_GE(c.control->bounds().top, m.Text1.bounds().top + m.Text1.bounds().height);  // below the text
    }
    EXPECT_EQ(c.control->tooltip(), c.tooltip);
    EXPECT_EQ(c.control->window(), &m.window);
  }
  EXPECT_LT(m.Command2.bounds().left, m.Command3.bounds().left);
  EXPECT_LT(m.Command3.bounds().left, m.Command1.bounds().left);
}

// Left = screen width - (Wm + Wm / 8), top = screen height - (Hm + Hd + Hd / 4), in twips: at
// 96 dpi on 1024 x 768, left 1024 - (402 + 50) = 572 pixels, top 768 - (522 + 95 + 24) = 127 pixels.
TEST_F(MemoWindowTest, IsPlacedAboveTheDialogsPlaceAtStart) {
  sys.screen = {1024, 768};
  auto& z = start();
  EXPECT_EQ(z.memo.window.bounds().left, 572 * 15);
  EXPECT_EQ(z.memo.window.bounds().top, 127 * 15);
}

// A backend that had to make the dialog taller (thicker frames than the layout counts on) raises its
// top edge; the memo window still stands on it instead of hiding behind the dialog.
TEST_F(MemoWindowTest, StandsOnTheDialogsTopEdgeWhereTheDialogWasMadeTaller) {
  sys.screen = {1024, 768};
  sys.extra_height["Form1"] = 20;  // pixels
  auto& z = start();
  sys.tray_mouse(0x203);
  EXPECT_EQ(z.memo.window.bounds().top, (127 - 20) * 15);
  EXPECT_EQ(z.memo.window.bounds().left, 572 * 15);
}

// The dialog, opened from the tray, is topmost; the memo window opened from its button comes in front
// of it, so that the dialog covers none of its buttons.
TEST_F(MemoWindowTest, OpeningFromTheDialogSetsTheCaptionShowsAndRaisesItInFront) {
  sys.date_sep = "-";
  auto& z = start();
  EXPECT_EQ(z.memo.window.caption(), "メモ");  // never opened yet
  sys.tray_mouse(0x204);
  ASSERT_TRUE(sys.memory_calls().in_front_of(z.form1.window.handle(), z.memo.window.handle()));
  z.memo.window.move(10, 20);
  sys.memory_calls().log.clear();
  z.form1.Command5.user_click();
  EXPECT_TRUE(z.memo.window.visible());
  EXPECT_EQ(z.memo.window.caption(), "今日は26-12-12です");
  EXPECT_EQ(z.memo.window.focused(), &z.memo.Text1);
  EXPECT_EQ(sys.memory_calls().focused(), z.memo.Text1.handle());
  // Not placed again; topmost, in front of the dialog, raised without being moved or sized there, and
  // nothing more: the user's click on the dialog's button gave the program the foreground already.
  EXPECT_EQ(z.memo.window.bounds().left, 10);
  EXPECT_EQ(z.memo.window.bounds().top, 20);
  EXPECT_TRUE(sys.memory_calls().is_topmost(z.memo.window.handle()));
  EXPECT_TRUE(sys.memory_calls().is_topmost(z.form1.window.handle()));
  EXPECT_TRUE(sys.memory_calls().in_front_of(z.memo.window.handle(), z.form1.window.handle()));
  EXPECT_EQ(sys.memory_calls().log, std::vector<std::string>{"SetWindowPos"});
  const auto& pos = sys.memory_calls().window_pos.back();
  EXPECT_EQ(pos.hwnd, z.memo.window.handle());
  EXPECT_EQ(std::tie(pos.x, pos.y, pos.cx, pos.cy, pos.flags), std::tuple(0, 0, 0, 0, 0x43u));
  // Opened again while open, after the dialog came in front once more (its tray press): in front again.
  sys.tray_mouse(0x204);
  ASSERT_TRUE(sys.memory_calls().in_front_of(z.form1.window.handle(), z.memo.window.handle()));
  z.form1.Command5.user_click();
  EXPECT_TRUE(sys.memory_calls().in_front_of(z.memo.window.handle(), z.form1.window.handle()));
}

TEST_F(MemoWindowTest, OpeningFromTheTrayPlacesRaisesAndFocuses) {
  sys.screen = {1024, 768};
  auto& z = start();
  const auto placed = z.memo.window.bounds();
  z.memo.window.move(10, 20);
  sys.memory_calls().log.clear();
  sys.tray_mouse(0x203);
  EXPECT_TRUE(z.memo.window.visible());
  EXPECT_EQ(z.memo.window.caption(), "今日は26/12/12です");
  EXPECT_EQ(z.memo.window.focused(), &z.memo.Text1);
  EXPECT_EQ(z.memo.window.bounds().left, placed.left);
  EXPECT_EQ(z.memo.window.bounds().top, placed.top);
  EXPECT_NE(z.memo.window.handle(), 0u);
  EXPECT_TRUE(sys.memory_calls().is_topmost(z.memo.window.handle()));
  EXPECT_FALSE(sys.memory_calls().is_topmost(z.form1.window.handle()));
  // In the foreground, with the keys going to the text: the window's SetFocus, made while it was
  // still hidden, was refused; the text took the focus once it showed.
  EXPECT_EQ(sys.memory_calls().foreground(), z.memo.window.handle());
  EXPECT_EQ(sys.memory_calls().focused(), z.memo.Text1.handle());
  // Three calls and no more: to the foreground, raised without being moved or sized there (the
  // place is the window's own), then focused.
  EXPECT_EQ(sys.memory_calls().log, (std::vector<std::string>{"SetForegroundWindow", "SetWindowPos", "SetFocus"}));
  const auto& pos = sys.memory_calls().window_pos.back();
  EXPECT_EQ(pos.x, 0);
  EXPECT_EQ(pos.y, 0);
  EXPECT_EQ(pos.cx, 0);
  EXPECT_EQ(pos.cy, 0);
  EXPECT_EQ(pos.flags, 0x43u);
}

TEST_F(MemoWindowTest, TheCaptionKeepsTheDateOfTheLastOpening) {
  sys.clock = {2026, 12, 31, 23, 59, 30, 0};
  auto& z = start();
  z.form1.Command5.user_click();
  EXPECT_EQ(z.memo.window.caption(), "今日は26/12/31です");
  sys.advance(60);  // past midnight, left open
  EXPECT_EQ(z.memo.window.caption(), "今日は26/12/31です");
  z.memo.Command1.user_click();
  z.form1.Command5.user_click();
  EXPECT_EQ(z.memo.window.caption(), "今日は27/01/01です");
}

TEST_F(MemoWindowTest, ClosingSavesThenHidesAndKeepsTextAndSelection) {
  auto& z = start();
  z.form1.Command5.user_click();
  z.memo.Text1.user_edit("first line\r\nsecond", 3, 5);
  z.memo.Command1.user_click();
  EXPECT_FALSE(z.memo.window.visible());
  EXPECT_EQ(memo_file(), "\"first line\r\nsecond\"\r\n");
  sys.tray_mouse(0x203);
  EXPECT_EQ(z.memo.Text1.text(), "first line\r\nsecond");
  EXPECT_EQ(z.memo.Text1.sel_start(), 3);
  EXPECT_EQ(z.memo.Text1.sel_length(), 5);
}

// The box's key-down handler: which keys do something, and which are kept from the box.
TEST_F(MemoWindowTest, OnlyCtrlTAndCtrlEnterDoAnything) {
  using toolkit::kAlt;
  using toolkit::kCtrl;
  using toolkit::kShift;
  struct Case {
    const char* name;
    int key, shift;
    bool clipboard, closes, kept_from_box;
  } cases[] = {
      {"Ctrl+T", 84, kCtrl, true, false, false},
      {"Ctrl+Shift+T", 84, kCtrl | kShift, false, false, false},
      {"Alt+T", 84, kAlt, false, false, false},
      {"Ctrl+Alt+T", 84, kCtrl | kAlt, false, false, false},
      {"T", 84, 0, false, false, false},
      {"Shift+T", 84, kShift, false, false, false},
      {"Ctrl+t as a character code", 116, kCtrl, false, false, false},
      {"Ctrl+Enter", 13, kCtrl, false, true, true},
      {"Enter", 13, 0, false, false, false},
      {"Ctrl+Shift+Enter", 13, kCtrl | kShift, false, false, false},
      {"Alt+Enter", 13, kAlt, false, false, false},
      {"Ctrl+A", 65, kCtrl, false, false, false},
  };
  for (const auto& c : cases) {
    TempFolder f;
    platform::memory::MemoryPlatform s(f.str());
    s.screen = {64, 48};
    s.clock = {2026, 12, 12, 9, 0, 0, 0};
    std::filesystem::create_directories(f.path() / "zel");
    write_bytes(f.path() / "a.bmp", make_bmp(4, 4, std::uint32_t{0xFF}));
    zel_vazu z(s);
    z.start();
    z.form1.Command5.user_click();
    z.memo.Text1.user_edit("note", 4, 0);
    s.clipboard = "before";
    const bool kept = z.memo.Text1.user_key_down(c.key, c.shift);
    EXPECT_EQ(kept, c.kept_from_box) << c.name;
    EXPECT_EQ(s.clipboard, c.clipboard ? "261212" : "before") << c.name;
    EXPECT_EQ(z.memo.window.visible(), !c.closes) << c.name;
    EXPECT_EQ(std::filesystem::exists(f.path() / "zel" / "zeltxt.dat"), c.closes) << c.name;
    EXPECT_EQ(z.memo.Text1.text(), "note") << c.name;
  }
}

TEST_F(MemoWindowTest, CtrlEnterSavesTheTextWithoutALineBreak) {
  auto& z = start();
  z.form1.Command5.user_click();
  z.memo.Text1.user_edit("done", 4, 0);
  EXPECT_TRUE(z.memo.Text1.user_key_down(13, toolkit::kCtrl));
  EXPECT_FALSE(z.memo.window.visible());
  EXPECT_EQ(memo_file(), "\"done\"\r\n");
}

TEST_F(MemoWindowTest, TheClipboardDateHasSixDigits) {
  struct Case {
    platform::DateTime clock;
    std::string yymmdd;
  } cases[] = {
      {{2026, 12, 12, 9, 0, 0, 0}, "261212"},
      {{2000, 1, 1, 0, 0, 0, 0}, "000101"},
      {{2009, 10, 5, 23, 59, 59, 0}, "091005"},
  };
  auto& z = start();
  for (const auto& c : cases) {
    sys.clock = c.clock;
    z.memo.Text1.user_key_down(84, toolkit::kCtrl);
    EXPECT_EQ(sys.clipboard, c.yymmdd);
  }
}

TEST_F(MemoWindowTest, TodayReplacesTheSelectionOrInsertsAtTheCaret) {
  struct Case {
    const char* name;
    std::string text;
    int sel_start, sel_length;
    std::string after;
    int caret;
  } cases[] = {
      {"into an empty memo", "", 0, 0, "★26_12_12", 9},
      {"at the caret", "ab", 1, 0, "a★26_12_12b", 10},
      {"at the end", "ab", 2, 0, "ab★26_12_12", 11},
      {"over a selection", "abcdef", 1, 3, "a★26_12_12ef", 10},
      {"over a selection of wide characters and a line break", "日本\r\n語", 1, 3, "日★26_12_12語", 10},
      {"over everything", "old", 0, 3, "★26_12_12", 9},
  };
  auto& z = start();
  for (const auto& c : cases) {
    z.memo.Text1.user_edit(c.text, c.sel_start, c.sel_length);
    z.memo.Command3.user_click();
    EXPECT_EQ(z.memo.Text1.text(), c.after) << c.name;
    EXPECT_EQ(z.memo.Text1.sel_start(), c.caret) << c.name;
    EXPECT_EQ(z.memo.Text1.sel_length(), 0) << c.name;
  }
  sys.clock = {2003, 2, 4, 0, 0, 0, 0};
  z.memo.Text1.user_edit("", 0, 0);
  z.memo.Command3.user_click();
  EXPECT_EQ(z.memo.Text1.text(), "★03_02_04");
}

TEST_F(MemoWindowTest, TheDatedCopyButtonWritesTodaysCopy) {
  auto& z = start();
  z.memo.Text1.user_edit("copy me", 0, 0);
  z.memo.Command2.user_click();
  const auto b = read_bytes(data("zeltxt261212.txt"));
  EXPECT_EQ(std::string(b.begin(), b.end()), "\"copy me\"\r\n");
  EXPECT_EQ(memo_file(), "\"\"\r\n");  // the memo file is not saved by it
}

// What is typed is saved a few seconds after typing stops, and when the window loses the focus to
// another of the program's windows or to another program; once saved, neither saves again until the
// text changes.
TEST_F(MemoWindowTest, TypingIsSavedWhenItStopsAndWhenTheWindowLosesTheFocus) {
  struct Case {
    const char* why;
    std::function<void(zel_vazu&)> moment;
  };
  const Case cases[] = {
      {"typing stopped", [](zel_vazu& z) { z.memo.Timer1.user_tick(); }},
      {"another program taken to", [this](zel_vazu&) { sys.switch_to_other_program(); }},
      {"the dialog taken to",
       [](zel_vazu& z) {
         z.form1.window.show();
         z.form1.Command1.set_focus();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write_bytes(data("zeltxt.dat"), {'"', '"', '\r', '\n'});
    auto& z = start();
    z.memo.open();
    EXPECT_FALSE(z.memo.Timer1.enabled());
    const int writes = sys.posix_files().writes;

    z.memo.Text1.user_edit("買い物", 3, 0);
    ASSERT_TRUE(z.memo.Timer1.enabled());
    EXPECT_GT(z.memo.Timer1.interval(), 0);
    EXPECT_LE(z.memo.Timer1.interval(), 5000);
    EXPECT_EQ(memo_file(), "\"\"\r\n");  // not yet
    c.moment(z);
    EXPECT_EQ(memo_text(), "買い物");
    EXPECT_EQ(sys.posix_files().writes, writes + 1);
    EXPECT_FALSE(z.memo.Timer1.enabled());

    // Nothing changed since: neither the timer nor a loss of the focus writes again.
    z.memo.Timer1.set_enabled(true);
    z.memo.Timer1.user_tick();
    z.memo.window.user_deactivate();
    EXPECT_EQ(sys.posix_files().writes, writes + 1);
    EXPECT_TRUE(sys.messages.empty());
    app.reset();
  }
}

TEST_F(MemoWindowTest, EveryKeystrokeStartsTheWaitAgainAndTheStampCountsAsTyping) {
  auto& z = start();
  z.memo.open();
  z.memo.Text1.user_edit("a", 1, 0);
  z.memo.Timer1.set_enabled(false);  // as if the wait was running; the next change starts it anew
  z.memo.Text1.user_edit("ab", 2, 0);
  EXPECT_TRUE(z.memo.Timer1.enabled());
  z.memo.Timer1.user_tick();
  z.memo.Command3.user_click();  // ★yy_mm_dd at the caret
  EXPECT_TRUE(z.memo.Timer1.enabled());
  z.memo.Timer1.user_tick();
  EXPECT_EQ(memo_text(), "ab★26_12_12");
}

// A background save that fails shows no box while the user types: the debug output has it, the file
// keeps the last saved memo, and the next save tries again. Closing the window still tells of its
// own failure.
TEST_F(MemoWindowTest, AFailedBackgroundSaveShowsNoBoxAndIsTriedAgain) {
  auto& z = start();
  z.memo.open();
  z.memo.Text1.user_edit("一行目", 3, 0);
  sys.posix_files().fail_writes = true;
  z.memo.Timer1.user_tick();
  z.memo.window.user_deactivate();
  EXPECT_TRUE(sys.messages.empty());
  EXPECT_EQ(sys.debug_output.size(), 2u);
  EXPECT_EQ(memo_file(), "\"\"\r\n");

  sys.posix_files().fail_writes = false;
  z.memo.window.user_deactivate();  // no new keystroke: the text still differs from the file's
  EXPECT_EQ(memo_text(), "一行目");

  z.memo.Text1.user_edit("一行目と二行目", 7, 0);
  sys.posix_files().fail_writes = true;
  z.memo.Command1.user_click();
  EXPECT_EQ(message_texts(),
            (std::vector<std::string>{"メモのセーブに失敗しました\r\nバックアップファイルを確認してください"}));
  EXPECT_EQ(memo_text(), "一行目");
}

// Killed without closing or quitting, the program leaves the memo as it was a few seconds after the
// last keystroke: the next start loads it.
TEST_F(MemoWindowTest, AMemoSavedInTheBackgroundSurvivesAKill) {
  auto& z = start();
  z.memo.open();
  z.memo.Text1.user_edit("電池が切れる前", 7, 0);
  z.memo.Timer1.user_tick();
  app.reset();  // no quit: the process is gone
  sys.messages.clear();
  auto& again = start();
  EXPECT_EQ(again.memo.Text1.text(), "電池が切れる前");
  EXPECT_TRUE(again.memo.window.visible());
}

}  // namespace
}  // namespace zel::test
