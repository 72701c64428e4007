// The toolkit's control semantics, the same for every backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "platform/random.h"
#include "toolkit/controls.h"

namespace zel::toolkit {
namespace {

TEST(PatternTest, MatchesLikeWindows) {
  struct Case {
    const char* name;
    bool picture;
  } cases[] = {
      {"a.bmp", true},     {"PHOTO.JPG", true},  {"Anim.Gif", true},   {"写真.jpg", true},
      {"a.jpeg", false},   {"a.bmp.txt", false}, {"bmp", false},       {".jpg", true},
      {"a.jpg.bmp", true}, {"x.BmP", true},      {"notes.txt", false}, {"a.jp", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches_pattern(c.name, "*.bmp;*.jpg;*.gif"), c.picture) << c.name;
  EXPECT_TRUE(matches_pattern("noext", "*.*"));
  EXPECT_TRUE(matches_pattern("ab.txt", "a?.txt"));
  EXPECT_TRUE(matches_pattern("あb.txt", "?b.txt"));  // "?" is one character, not one byte
  EXPECT_FALSE(matches_pattern("abc.txt", "a?.txt"));
}

TEST(FileListTest, FiltersSortsByNameWithoutCaseAndResetsSelection) {
  FileList list("File1");
  list.set_pattern("*.bmp;*.jpg;*.gif");
  list.refresh({"b.JPG", "readme.txt", "A.bmp", "c.gif", "a2.bmp"});
  ASSERT_EQ(list.list_count(), 4);
  EXPECT_EQ(list.list(0), "A.bmp");
  EXPECT_EQ(list.list(1), "a2.bmp");
  EXPECT_EQ(list.list(2), "b.JPG");
  EXPECT_EQ(list.list(3), "c.gif");
  EXPECT_EQ(list.file_name(), "");
  list.set_list_index(2);
  EXPECT_EQ(list.file_name(), "b.JPG");
  list.refresh({});
  EXPECT_EQ(list.list_count(), 0);
  EXPECT_EQ(list.file_name(), "");
}

// The order, for every pair of a few thousand names made of letters in both cases, digits, dots,
// underscores and multibyte characters: without regard to ASCII case, a name that is the start of
// another before it, byte order for names that differ only in case; and every picture kept once.
TEST(FileListTest, OrdersEveryPairByNameWithoutCaseThenByBytes) {
  const std::vector<std::string> pieces = {"a", "A", "b", "B", "z", "Z", "0", "9", "_", ".", "~", "é", "写", "😀"};
  std::vector<std::string> names;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int k = 0; k < 3000; ++k) {
    std::string stem;
    for (std::uint32_t n = 1 + next() % 4; n > 0; --n) stem += pieces[next() % pieces.size()];
    const char* ext[] = {".bmp", ".JPG", ".gif", ".txt", ".Jpeg"};
    names.push_back(stem + ext[next() % 5]);
  }
  FileList list("File1");
  list.set_pattern("*.bmp;*.jpg;*.gif;*.jpeg");
  list.refresh(names);
  const auto pictures = std::count_if(
      names.begin(), names.end(), [](const std::string& n) { return matches_pattern(n, "*.bmp;*.jpg;*.gif;*.jpeg"); });
  ASSERT_EQ(list.list_count(), pictures);
  auto fold = [](std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
  };
  for (int k = 1; k < list.list_count(); ++k) {
    const std::string &a = list.list(k - 1), &b = list.list(k);
    const std::string fa = fold(a), fb = fold(b);
    EXPECT_TRUE(fa < fb || (fa == fb && a <= b)) << a << " before " << b;
  }
}

struct Radio : ::testing::Test {
  Window w{"w"};
  Frame f1{"f1"}, f2{"f2"};
  OptionButton a{"a"}, b{"b"}, c{"c"}, d{"d"};
  int clicks_a = 0, clicks_b = 0, clicks_c = 0;
  Radio() {
    // Two frames of two buttons each; b and d selected before any handling is attached.
    for (auto [frame, first, second] : {std::tuple{&f1, &a, &b}, std::tuple{&f2, &c, &d}}) {
      w.add(*frame);
      w.add(*first, frame);
      w.add(*second, frame);
    }
    b.set_value(true);
    d.set_value(true);
    a.on_click = [this] { ++clicks_a; };
    b.on_click = [this] { ++clicks_b; };
    c.on_click = [this] { ++clicks_c; };
  }
};

TEST_F(Radio, SelectingFromCodeRunsTheClickOnceAndOnlyInItsFrame) {
  a.set_value(true);
  EXPECT_TRUE(a.value());
  EXPECT_FALSE(b.value());
  EXPECT_TRUE(d.value());  // the other frame keeps its choice
  EXPECT_EQ(clicks_a, 1);
  EXPECT_EQ(clicks_b, 0);
  a.set_value(true);  // already selected: nothing runs
  EXPECT_EQ(clicks_a, 1);
  b.user_click();  // a user's click is the same thing
  EXPECT_TRUE(b.value());
  EXPECT_FALSE(a.value());
  EXPECT_EQ(clicks_b, 1);
  c.set_value(true);
  EXPECT_FALSE(d.value());
  EXPECT_TRUE(b.value());
  EXPECT_EQ(clicks_c, 1);
}

// Tab stops at the selected button of a frame only; a frame's buttons are one group, begun by its
// first; an arrow key selects the neighbour in the frame, round the pair, as a click would.
TEST_F(Radio, TabStopsAtTheSelectedButtonAndArrowsSelectWithinTheFrame) {
  Button button{"button"};
  Label label{"label"};
  w.add(button);
  w.add(label);
  EXPECT_EQ(w.next_tab_stop(nullptr, false), &b);
  EXPECT_EQ(w.next_tab_stop(&b, false), &d);
  EXPECT_EQ(w.next_tab_stop(&d, false), &button);
  EXPECT_EQ(w.next_tab_stop(&button, false), &b);  // round, past the label
  EXPECT_EQ(w.next_tab_stop(&b, true), &button);
  EXPECT_EQ(w.next_tab_stop(nullptr, true), &button);
  EXPECT_TRUE(a.group_start());
  EXPECT_FALSE(b.group_start());
  EXPECT_TRUE(c.group_start());
  EXPECT_TRUE(button.group_start() && label.group_start());
  EXPECT_FALSE(label.tab_stop());

  b.user_arrow(kKeyRight);  // round to a
  EXPECT_TRUE(a.value());
  EXPECT_EQ(clicks_a, 1);
  EXPECT_EQ(w.focused(), &a);
  EXPECT_TRUE(d.value());  // the other frame keeps its choice
  EXPECT_EQ(w.next_tab_stop(&button, false), &a);
  a.user_arrow(kKeyLeft);
  EXPECT_TRUE(b.value());
  EXPECT_EQ(clicks_b, 1);
  b.user_arrow('A');  // no arrow: nothing
  EXPECT_TRUE(b.value());
  EXPECT_EQ(w.focused(), &b);
}

TEST(SliderTest, ChangeRunsOnANewValueOnlyAndOutOfRangeIsRefused) {
  Slider s("HScroll1");
  s.set_range(1, 180, 1, 30);
  s.set_value(60);
  int changes = 0;
  s.on_change = [&] { ++changes; };
  EXPECT_TRUE(s.set_value(60));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(s.set_value(61));
  EXPECT_EQ(changes, 1);
  s.user_set_value(180);
  EXPECT_EQ(changes, 2);
  for (int bad : {0, 181, -5, 40000}) {
    EXPECT_FALSE(s.set_value(bad)) << bad;
  }
  EXPECT_EQ(s.value(), 180);
  EXPECT_EQ(changes, 2);
}

TEST(TimerTest, TicksOnlyWhileEnabled) {
  Timer t("Timer1");
  int ticks = 0;
  t.on_tick = [&] { ++ticks; };
  t.user_tick();
  t.set_enabled(true);
  t.user_tick();
  t.set_enabled(false);
  t.user_tick();
  EXPECT_EQ(ticks, 1);
}

TEST(TextBoxTest, ReplaceSelectionCountsCharactersNotBytes) {
  TextBox t("Text1");
  t.set_text("日本語テキスト");
  t.set_selection(2, 3);  // "語テキ"
  t.replace_selection("★");
  EXPECT_EQ(t.text(), "日本★スト");
  EXPECT_EQ(t.sel_start(), 3);
  EXPECT_EQ(t.sel_length(), 0);
  t.replace_selection("ab");  // nothing selected: inserts at the caret
  EXPECT_EQ(t.text(), "日本★abスト");
  t.set_selection(100, 5);  // clamped to the text
  t.replace_selection("!");
  EXPECT_EQ(t.text(), "日本★abスト!");
}

TEST(WindowTest, HidingKeepsControlsAndTitleBarCloseAsksTheProgram) {
  Window w("Form1");
  Label l("Label1");
  w.add(l);
  l.set_caption("kept");
  w.show();
  w.hide();
  w.show();
  EXPECT_EQ(l.caption(), "kept");
  int unloads = 0;
  w.on_unload = [&] { ++unloads; };
  w.on_query_unload = [&] {
    w.hide();
    return true;
  };
  w.user_close();
  EXPECT_FALSE(w.visible());
  EXPECT_EQ(unloads, 0);
}

TEST(RandomTest, TwoReseedsFromTheSameClockReadingDoNotReplay) {
  platform::Random r;
  r.reseed(1234);
  const double a = r.next();
  r.reseed(1234);
  const double b = r.next();
  EXPECT_NE(a, b);
  // Uniform enough: the low and high halves are both well used.
  int low = 0;
  for (int k = 0; k < 10000; ++k) low += r.next() < 0.5;
  EXPECT_GT(low, 4700);
  EXPECT_LT(low, 5300);
}

}  // namespace
}  // namespace zel::toolkit
