// The timed change, played step by step: the clock, the switch, the slider and the timer's ticks,
// with the minute count, the wallpaper changes and the dialog's three labels after every step.
#include <optional>
#include <ostream>

#include "harness.h"

namespace zel::test {
namespace {

// Label2 is empty at startup while Label1 holds this text. After the first switching on, Label1
// names the interval and keeps doing so when the schedule goes off again, so the text then appears
// in Label2.
const char* const kOff1 = "壁紙はチェンジしません";    // Label1 at first; Label2 after switching off
// It differs from kOff1 by a single character, so the exact comparison in Plays tells the two ways
// of being off apart: Option2 clicked, or the slider moved while off.
const char* const kNoChange = "壁紙チェンジしません";  // Label2 after a new interval while off
// Stands in for a countdown of zero, when the count equals the interval. Above the interval the
// number returns and goes negative: a count of 100 against 60 reads -40.
const char* const kAlmost = "壁紙チェンジまであと少しです";
// Expected while the timer is disabled. Switching on replaces it with hours and minutes, and the
// first tick after that adds the seconds: "09:30", then "09:30:16".
const char* const kNoClock = "時間 --:--";

// The switch in Plays has no default branch, so an action added here needs a case there. Without
// one the step would set the clock and compare, but do nothing in between.
enum class Act {
  None,       // just look
  Tick,       // a tick of Timer1 (nothing happens while it is disabled)
  On,         // Option1
  Off,        // Option2
  Slider,     // HScroll1 to arg
  ChangeNow,  // Command3
  Open,       // the tray opens the dialog
  Close,      // "閉じる"
};

// Plays copies these three fields into the simulated clock before a step acts. Time does not run
// on between steps, so a step happens exactly at the time it names, and a later step may name an
// earlier time, as the jump from 07:05:09 to 00:00:00 does.
struct Clock {
  int h = 0, m = 0, s = 0;
};

// One action and the complete state expected after it. The scenarios use designated initializers,
// so fields must be named in this order. A field left out is still compared with its default, a
// count of 0 or an empty label for instance; focus is the exception, as its null default skips the
// check.
struct Step {
  Act act = Act::None;
  int arg = 0;
  // Set before the action runs, because a tick and switching on both read the clock for Label3,
  // and a tick also decides by the minute whether there is a new one to count.
  Clock at;  // the clock during the step
  // Expected afterwards.
  int count_t = 0;
  // Cumulative over the scenario, not per step: a step that changes nothing repeats the number of
  // the step before. The change made by starting the program is subtracted first.
  int changes = 0;  // wallpaper changes since the start
  bool timer = false;
  const char* label1 = "";
  const char* label2 = "";
  const char* label3 = "";
  // Null and the empty string mean different things: null leaves the focus unchecked, while ""
  // demands that no control has it.
  const char* focus = nullptr;  // name of the dialog's focused control; "" none; nullptr: not looked at
};

// The program's state before it starts, then the steps played on that one running instance. Count,
// interval and last counted minute carry over from step to step, so inserting or removing a step
// can alter what the later ones must expect.
struct Scenario {
  const char* name = "";
  Clock at;                            // the clock at startup
  // The values go to the file in this order. The second comes back as count_t (100, 60 and 7 in
  // the scenarios below), and the fourth decides whether the schedule starts switched on: 1 gives
  // an enabled timer at the first step, 0 a disabled one.
  std::vector<std::int32_t> stored{};  // a settings file of an earlier run; empty: none
  std::string time_sep{};
  std::vector<Step> steps{};
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Scenario. Without it a failing test would print the parameter as raw bytes instead of its
// name.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// ProgramTest supplies the simulated system and the program; the second base adds only GetParam().
// Both are needed, since TestWithParam would bring in a test base class of its own.
class ScheduleTest : public ProgramTest, public ::testing::WithParamInterface<Scenario> {};

// Prepares files, separator and clock, starts the program once, then for each step sets the clock,
// performs the action and compares everything visible. The comparisons are EXPECTs, so a wrong
// step is reported with its number and the following steps still run.
TEST_P(ScheduleTest, Plays) {
  const Scenario& sc = GetParam();
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  picture("b.bmp", 4, 4, 0xFF00);
  if (!sc.stored.empty()) {
    std::vector<std::uint8_t> b;
    for (const std::int32_t v : sc.stored) {
      // Writes each value as four bytes, lowest first, whatever the byte order of the host: 100
      // becomes 64 00 00 00 in hexadecimal. The cast to unsigned comes before the shift so that a
      // negative value also yields its two's complement bytes.
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k)));
    }
    // Has to happen before start(), as the restored count and switch are expected at the first
    // step already.
    write_bytes(data("zel_vazu.dat"), b);
  }
  // The separator is part of the expected clock label: "." makes 07:05 read "07.05". Like the
  // clock it is set before the program starts, so nothing at startup sees other values.
  sys.time_sep = sc.time_sep;
  sys.clock.hour = sc.at.h;
  sys.clock.minute = sc.at.m;
  sys.clock.second = sc.at.s;
  auto& z = start();
  auto& f = z.form1;
  // The startup change counts for nothing here.
  const std::size_t at_start = sys.memory_calls().wallpaper.size();
  // An ASSERT, because the steps count changes relative to this number. If starting made none, or
  // more than one, the differences below would say nothing about the schedule.
  ASSERT_EQ(at_start, 1u);

  // Steps are numbered from 1 in the failure trace, matching their position in the scenario's
  // list.
  int n = 0;
  for (const Step& st : sc.steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    sys.clock.hour = st.at.h;
    sys.clock.minute = st.at.m;
    sys.clock.second = st.at.s;
    switch (st.act) {
      case Act::None:
        break;
      case Act::Tick:
        // The tick comes from the test and not from elapsed time, so the program sees just the
        // seconds a scenario names. Going from 09:30:16 straight to 09:30:59 still has to leave
        // the count alone.
        z.Timer1.user_tick();
        break;
      case Act::On:
        f.Option1.user_click();
        break;
      case Act::Off:
        f.Option2.user_click();
        break;
      case Act::Slider:
        // Acts as the user moving the slider, so the program's own reaction runs: the count goes
        // back to 0 and the labels follow the new interval. The last counted minute is kept, so a
        // tick within that minute adds nothing.
        f.HScroll1.user_set_value(st.arg);
        break;
      case Act::ChangeNow:
        // Makes a change outside the schedule: the number of changes rises while count_t and the
        // countdown stay as they were.
        f.Command3.user_click();
        break;
      case Act::Open:
        f.open_from_tray();
        break;
      case Act::Close:
        f.Command2.user_click();
        break;
    }
    EXPECT_EQ(z.count_t, st.count_t);
    // The list of wallpaper calls only grows, so the difference to the size at the start is the
    // number of changes made by the steps so far.
    EXPECT_EQ(sys.memory_calls().wallpaper.size() - at_start, static_cast<std::size_t>(st.changes));
    EXPECT_EQ(z.Timer1.enabled(), st.timer);
    // An invariant beside the expected value: the timer runs exactly when Option1 is chosen.
    // Checking it after each step catches a path that updates one and forgets the other.
    EXPECT_EQ(z.Timer1.enabled(), f.Option1.value());
    EXPECT_EQ(f.Label1.caption(), st.label1);
    EXPECT_EQ(f.Label2.caption(), st.label2);
    EXPECT_EQ(f.Label3.caption(), st.label3);
    if (st.focus) {
      const toolkit::Control* c = f.window.focused();
      // No focused control is turned into an empty string, which is how a step with focus ""
      // matches it.
      EXPECT_EQ(c ? c->name() : std::string(), st.focus);
    }
  }
}

// Counting rule behind the numbers: a tick in a minute not yet counted adds one while the count is
// below the interval; otherwise it sets the count to 0 and changes the wallpaper. A full round
// thus takes interval + 1 minutes. With interval 1 the count goes 1 at 09:30, 0 with a change at
// 09:31, 1 at 09:32, 0 with a change at 09:33. Scenario names become test names, so they must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Schedule, ScheduleTest,
    ::testing::Values(
        Scenario{
            .name = "IntervalOneChangesAtEverySecondMinuteBoundary",
            .at = {9, 30, 15},
            .time_sep = ":",
            .steps =
                {
                    {.act = Act::None,
                     .at = {9, 30, 15},
                     .count_t = 0,
                     .changes = 0,
                     .timer = false,
                     .label1 = kOff1,
                     .label2 = "",
                     .label3 = kNoClock},
                    {.act = Act::Slider,
                     .arg = 1,
                     .at = {9, 30, 15},
                     .count_t = 0,
                     .changes = 0,
                     .timer = false,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = kNoChange,
                     .label3 = kNoClock},
                    {.act = Act::On,
                     .at = {9, 30, 15},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと1分",
                     .label3 = "時間 09:30"},
                    // The first tick counts a minute at once, whatever the second.
                    {.act = Act::Tick,
                     .at = {9, 30, 16},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = kAlmost,
                     .label3 = "時間 09:30:16"},
                    {.act = Act::Tick,
                     .at = {9, 30, 59},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = kAlmost,
                     .label3 = "時間 09:30:59"},
                    {.act = Act::Tick,
                     .at = {9, 31, 0},
                     .count_t = 0,
                     .changes = 1,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと1分",
                     .label3 = "時間 09:31:00"},
                    {.act = Act::Tick,
                     .at = {9, 31, 30},
                     .count_t = 0,
                     .changes = 1,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと1分",
                     .label3 = "時間 09:31:30"},
                    {.act = Act::Tick,
                     .at = {9, 32, 1},
                     .count_t = 1,
                     .changes = 1,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = kAlmost,
                     .label3 = "時間 09:32:01"},
                    {.act = Act::Tick,
                     .at = {9, 33, 2},
                     .count_t = 0,
                     .changes = 2,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと1分",
                     .label3 = "時間 09:33:02"},
                    {.act = Act::Tick,
                     .at = {9, 34, 0},
                     .count_t = 1,
                     .changes = 2,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = kAlmost,
                     .label3 = "時間 09:34:00"},
                    // Switching on with the count at the interval says "just a little".
                    {.act = Act::Off,
                     .at = {9, 34, 10},
                     .count_t = 1,
                     .changes = 2,
                     .timer = false,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = kOff1,
                     .label3 = kNoClock},
                    {.act = Act::On,
                     .at = {9, 34, 20},
                     .count_t = 1,
                     .changes = 2,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = kAlmost,
                     .label3 = "時間 09:34"},
                    {.act = Act::Tick,
                     .at = {9, 35, 0},
                     .count_t = 0,
                     .changes = 3,
                     .timer = true,
                     .label1 = "1分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと1分",
                     .label3 = "時間 09:35:00"},
                }},
        Scenario{
            .name = "SliderWhileOnRestartsTheCountAndFocusesClose",
            .at = {9, 30, 15},
            .time_sep = ":",
            .steps =
                {
                    {.act = Act::On,
                     .at = {9, 30, 15},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと60分",
                     .label3 = "時間 09:30",
                     .focus = ""},
                    {.act = Act::Tick,
                     .at = {9, 30, 15},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと59分",
                     .label3 = "時間 09:30:15"},
                    {.act = Act::Tick,
                     .at = {9, 31, 0},
                     .count_t = 2,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと58分",
                     .label3 = "時間 09:31:00"},
                    {.act = Act::Open,
                     .at = {9, 31, 5},
                     .count_t = 2,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと58分",
                     .label3 = "時間 09:31:00",
                     .focus = "Command1"},
                    {.act = Act::Slider,
                     .arg = 10,
                     .at = {9, 31, 10},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "10分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと10分",
                     .label3 = "時間 09:31:00",
                     .focus = "Command2"},
                    // The minute already counted is not counted again.
                    {.act = Act::Tick,
                     .at = {9, 31, 40},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "10分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと10分",
                     .label3 = "時間 09:31:40"},
                    {.act = Act::Tick,
                     .at = {9, 32, 0},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "10分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと9分",
                     .label3 = "時間 09:32:00"},
                    {.act = Act::Open,
                     .at = {9, 32, 5},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "10分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと9分",
                     .label3 = "時間 09:32:00",
                     .focus = "Command1"},
                    {.act = Act::Slider,
                     .arg = 9,
                     .at = {9, 32, 6},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "9分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと9分",
                     .label3 = "時間 09:32:00",
                     .focus = "Command2"},
                    // With the dialog hidden the focus stays where it was.
                    {.act = Act::Close,
                     .at = {9, 32, 7},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "9分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと9分",
                     .label3 = "時間 09:32:00",
                     .focus = "Command2"},
                    {.act = Act::Open,
                     .at = {9, 32, 8},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "9分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと9分",
                     .label3 = "時間 09:32:00",
                     .focus = "Command1"},
                    {.act = Act::Close,
                     .at = {9, 32, 9},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "9分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと9分",
                     .label3 = "時間 09:32:00",
                     .focus = "Command1"},
                    {.act = Act::Slider,
                     .arg = 180,
                     .at = {9, 32, 10},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "180分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと180分",
                     .label3 = "時間 09:32:00",
                     .focus = "Command1"},
                }},
        Scenario{
            .name = "SwitchingOffAndOnAndTheSliderWhileOff",
            .at = {9, 30, 15},
            .time_sep = ":",
            .steps =
                {
                    {.act = Act::On,
                     .at = {9, 30, 15},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと60分",
                     .label3 = "時間 09:30"},
                    {.act = Act::Tick,
                     .at = {9, 30, 20},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと59分",
                     .label3 = "時間 09:30:20"},
                    // Off: the timer stops, Label1 stays, the count stays.
                    {.act = Act::Off,
                     .at = {9, 30, 30},
                     .count_t = 1,
                     .changes = 0,
                     .timer = false,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = kOff1,
                     .label3 = kNoClock},
                    {.act = Act::Tick,
                     .at = {9, 30, 40},
                     .count_t = 1,
                     .changes = 0,
                     .timer = false,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = kOff1,
                     .label3 = kNoClock},
                    // On again within the same minute: no extra minute.
                    {.act = Act::On,
                     .at = {9, 30, 50},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと59分",
                     .label3 = "時間 09:30"},
                    {.act = Act::Tick,
                     .at = {9, 30, 55},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと59分",
                     .label3 = "時間 09:30:55"},
                    {.act = Act::Off,
                     .at = {9, 31, 5},
                     .count_t = 1,
                     .changes = 0,
                     .timer = false,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = kOff1,
                     .label3 = kNoClock},
                    {.act = Act::Slider,
                     .arg = 5,
                     .at = {9, 31, 10},
                     .count_t = 0,
                     .changes = 0,
                     .timer = false,
                     .label1 = "5分間隔でチェンジします",
                     .label2 = kNoChange,
                     .label3 = kNoClock,
                     .focus = ""},
                    {.act = Act::Tick,
                     .at = {9, 40, 0},
                     .count_t = 0,
                     .changes = 0,
                     .timer = false,
                     .label1 = "5分間隔でチェンジします",
                     .label2 = kNoChange,
                     .label3 = kNoClock},
                    {.act = Act::On,
                     .at = {9, 41, 0},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "5分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと5分",
                     .label3 = "時間 09:41"},
                    {.act = Act::Tick,
                     .at = {9, 41, 1},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "5分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと4分",
                     .label3 = "時間 09:41:01"},
                }},
        // A count above the interval, from the file: the countdown runs below zero, the first tick changes.
        Scenario{
            .name = "RestoredCountAboveTheIntervalChangesAtTheFirstTick",
            .at = {9, 30, 15},
            .stored = {0, 100, 60, 1, 60, 0, 0, 0, 1, 0},
            .time_sep = ":",
            .steps =
                {
                    {.act = Act::None,
                     .at = {9, 30, 15},
                     .count_t = 100,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと-40分",
                     .label3 = "時間 09:30"},
                    {.act = Act::Tick,
                     .at = {9, 30, 16},
                     .count_t = 0,
                     .changes = 1,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと60分",
                     .label3 = "時間 09:30:16"},
                    {.act = Act::Tick,
                     .at = {9, 31, 0},
                     .count_t = 1,
                     .changes = 1,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと59分",
                     .label3 = "時間 09:31:00"},
                }},
        Scenario{
            .name = "RestoredCountAtTheInterval",
            .at = {9, 30, 15},
            .stored = {0, 60, 60, 1, 60, 0, 0, 0, 1, 0},
            .time_sep = ":",
            .steps =
                {
                    {.act = Act::None,
                     .at = {9, 30, 15},
                     .count_t = 60,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = kAlmost,
                     .label3 = "時間 09:30"},
                    {.act = Act::Tick,
                     .at = {9, 30, 16},
                     .count_t = 0,
                     .changes = 1,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと60分",
                     .label3 = "時間 09:30:16"},
                }},
        Scenario{
            .name = "ClockLabelWithTheSystemsSeparatorAndLeadingZeros",
            .at = {7, 5, 3},
            .time_sep = ".",
            .steps =
                {
                    {.act = Act::None,
                     .at = {7, 5, 3},
                     .count_t = 0,
                     .changes = 0,
                     .timer = false,
                     .label1 = kOff1,
                     .label2 = "",
                     .label3 = kNoClock},
                    {.act = Act::On,
                     .at = {7, 5, 3},
                     .count_t = 0,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと60分",
                     .label3 = "時間 07.05"},
                    {.act = Act::Tick,
                     .at = {7, 5, 9},
                     .count_t = 1,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと59分",
                     .label3 = "時間 07.05.09"},
                    {.act = Act::Tick,
                     .at = {0, 0, 0},
                     .count_t = 2,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと58分",
                     .label3 = "時間 00.00.00"},
                    {.act = Act::Off,
                     .at = {0, 0, 1},
                     .count_t = 2,
                     .changes = 0,
                     .timer = false,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = kOff1,
                     .label3 = kNoClock},
                }},
        Scenario{
            .name = "ChangesByOtherMeansLeaveTheCountAlone",
            .at = {9, 30, 15},
            .stored = {0, 7, 60, 0, 60, 0, 0, 0, 1, 0},
            .time_sep = ":",
            .steps =
                {
                    // The startup change kept the stored count.
                    {.act = Act::None,
                     .at = {9, 30, 15},
                     .count_t = 7,
                     .changes = 0,
                     .timer = false,
                     .label1 = kOff1,
                     .label2 = "",
                     .label3 = kNoClock},
                    {.act = Act::On,
                     .at = {9, 30, 20},
                     .count_t = 7,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと53分",
                     .label3 = "時間 09:30"},
                    {.act = Act::Tick,
                     .at = {9, 30, 21},
                     .count_t = 8,
                     .changes = 0,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと52分",
                     .label3 = "時間 09:30:21"},
                    {.act = Act::ChangeNow,
                     .at = {9, 30, 22},
                     .count_t = 8,
                     .changes = 1,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと52分",
                     .label3 = "時間 09:30:21"},
                    {.act = Act::Tick,
                     .at = {9, 30, 23},
                     .count_t = 8,
                     .changes = 1,
                     .timer = true,
                     .label1 = "60分間隔でチェンジします",
                     .label2 = "壁紙チェンジまであと52分",
                     .label3 = "時間 09:30:23"},
                }}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A message box or the colour dialog left open does not hold the schedule up: the minutes are counted
// and the labels kept current while it is open, and a change that falls due meanwhile runs once, at
// the first tick after the box has closed, never inside the handler that waits for the answer.
class ScheduleWhileABoxIsOpen : public ProgramTest {
 protected:
  // Set in SetUp from the reference that start() returns, and null before that. The fixture only
  // borrows it and never deletes it.
  zel_vazu* z = nullptr;
  std::size_t changes_at_start = 0;

  // Leaves each test with interval 5, the schedule on, the clock at 09:30:15 and a count of 1. The
  // minute 09:30 is used up, so the next one counted is 09:31 and the change falls due at 09:35,
  // the sixth minute counted.
  void SetUp() override {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
    picture("b.bmp", 4, 4, 0xFF00);
    z = &start();
    // The slider comes before the tick because moving it sets the count to 0. Done afterwards, the
    // minute 09:30 would stay marked as counted but be missing from the count, and the sums in the
    // tests would be off by one.
    z->form1.HScroll1.user_set_value(5);
    z->form1.Option1.user_click();
    z->Timer1.user_tick();  // 09:30:15, the first minute
    // Taken last, so the change made at startup is already included and the tests see only what
    // happens later.
    changes_at_start = changes();
  }
  std::size_t changes() { return sys.memory_calls().wallpaper.size(); }
  // The user takes `seconds` to answer; the timer ticks every second meanwhile.
  void answer_after(int seconds) {
    // Runs while the box is open, that is, inside the click handler that opened it, so these ticks
    // are nested in that handler. The clock moves before each tick, so a tick sees the new second.
    // The number of seconds is captured by value because this function has returned long before
    // the hook is called.
    sys.while_open = [this, seconds] {
      for (int k = 0; k < seconds; ++k) {
        sys.advance(1);
        z->Timer1.user_tick();
      }
    };
  }
};

// Checks three moments: inside the open box, just after it closes, and at the ticks that follow.
// The values from inside are copied out by the hook, because the click returns only once the box
// has been answered.
TEST_F(ScheduleWhileABoxIsOpen, TheQuitQuestionLeftOpenFiftyMinutes) {
  // The answer has to be queued before the click that asks. Cancel keeps the program running,
  // which the last line of the test confirms.
  sys.answers.push_back(platform::MsgResult::Cancel);
  std::size_t changes_inside = 0;
  std::string clock_inside, countdown_inside;
  // 3000 ticks, one a second, from 09:30:15 to 10:20:15.
  answer_after(50 * 60);
  // Copies the hook before it is replaced. A new hook that called sys.while_open directly would
  // call itself without end.
  auto inner = sys.while_open;
  // Reads the labels after the last tick but before the box closes, which shows that they were
  // current while it was open and not merely refreshed afterwards.
  sys.while_open = [&] {
    inner();
    changes_inside = changes();
    clock_inside = z->form1.Label3.caption();
    countdown_inside = z->form1.Label2.caption();
  };
  z->form1.Command1.user_click();
  // The count came round eight times in there, at the 6th, 12th and so on up to the 48th minute,
  // and none of these may run a change yet.
  EXPECT_EQ(changes_inside, changes_at_start) << "no change runs inside the open box";
  EXPECT_EQ(clock_inside, "時間 10:20:15") << "the clock label went on";
  // 51 minutes counted against an interval of 5: the count went round, and stands where it would.
  EXPECT_EQ(z->count_t, 51 % 6);
  // 51 % 6 is 3, since the count takes the six values 0 to 5, so the label must say 2 minutes.
  // Holding the change back has not stopped the count or put it out of step.
  EXPECT_EQ(countdown_inside, "壁紙チェンジまであと" + std::to_string(5 - z->count_t) + "分");
  EXPECT_EQ(changes(), changes_at_start) << "closing the box runs nothing by itself";
  sys.advance(1);
  z->Timer1.user_tick();
  // The eight changes that fell due are not queued one by one: what is held is the fact that a
  // change is due, and a single one settles it.
  EXPECT_EQ(changes(), changes_at_start + 1) << "the first tick after the box runs the change, once";
  // These ticks run from 10:20:17 to 10:20:46, inside a minute already counted, so nothing new can
  // fall due. A second change could only come from a held one that was not cleared.
  for (int k = 0; k < 30; ++k) {
    sys.advance(1);
    z->Timer1.user_tick();
  }
  EXPECT_EQ(changes(), changes_at_start + 1) << "and only once";
  EXPECT_FALSE(sys.ended);
}

// Repeats the check with two other ways to block: the colour dialog, and a message shown by a
// change itself. In the second the waiting handler is a change already in progress, so a due
// change that ran at once would start another inside it.
TEST_F(ScheduleWhileABoxIsOpen, TheColourDialogAndANoPictureMessage) {
  // The colour dialog open for six minutes against an interval of five.
  answer_after(6 * 60);
  // Open from 09:30:15 to 09:36:15. The change falls due at 09:35, and 09:36 brings the count to 1
  // again.
  z->form1.Command4.user_click();
  EXPECT_EQ(changes(), changes_at_start);
  // The clock has not moved since the last tick inside the dialog, so the held change needs a tick
  // but no new minute.
  z->Timer1.user_tick();
  EXPECT_EQ(changes(), changes_at_start + 1);
  // A change whose own message stays open: the pictures are gone, the message waits ten minutes,
  // the changes that fall due meanwhile wait too and then run once.
  for (const char* name : {"a.bmp", "b.bmp"}) std::filesystem::remove(folder.path() / name);
  // With both pictures gone, a change that runs shows itself by its message, so from here messages
  // are counted instead of wallpaper calls.
  const std::size_t messages_before = sys.messages.size();
  // From 09:36:15 to 09:46:15 the count goes from 1 up to 5, to 0 at 09:41, where a change falls
  // due, and up to 5 again. Exactly one round ends while the message is open.
  answer_after(10 * 60);
  z->form1.Command3.user_click();
  EXPECT_EQ(sys.messages.size(), messages_before + 1) << "no change ran inside the message to show another";
  z->Timer1.user_tick();
  EXPECT_EQ(sys.messages.size(), messages_before + 2) << "the change that fell due runs after it";
  // The text shows that the second message comes from a change that found no picture, and not from
  // something else that happened to open a box.
  EXPECT_EQ(sys.messages.back().text, no_picture_message());
}

// A change that fell due behind the box goes with the count it ended: switching off, or a new
// interval on the slider, which starts the count again.
class ScheduleDropsADueChange : public ScheduleWhileABoxIsOpen, public ::testing::WithParamInterface<const char*> {};

// After six minutes behind the dialog a change is held, with the count at 1. The parameter picks
// the action that has to discard it before the next tick could run it.
TEST_P(ScheduleDropsADueChange, WhenTheCountEnds) {
  answer_after(6 * 60);
  z->form1.Command4.user_click();
  // Converted to std::string because comparing two const char pointers would compare addresses,
  // not text.
  if (std::string(GetParam()) == "switching off") {
    // Switching off keeps the count itself, so the held change has to be dropped separately.
    // Switching on again at once makes the following tick effective; with the timer disabled the
    // test would pass whatever was still held.
    z->form1.Option2.user_click();
    z->form1.Option1.user_click();
  } else {
    // The schedule stays on here, so the new interval alone has to clear the held change along
    // with the count.
    z->form1.HScroll1.user_set_value(7);
  }
  z->Timer1.user_tick();
  EXPECT_EQ(changes(), changes_at_start) << "the change went with the count";
  // Only the slider case leaves the value at 7. The tick fell in 09:36, which was counted behind
  // the dialog, so the new count is still 0 and the full seven minutes remain.
  if (z->form1.HScroll1.value() == 7) {
    EXPECT_EQ(z->form1.Label2.caption(), "壁紙チェンジまであと7分");
  }
}

INSTANTIATE_TEST_SUITE_P(Schedule, ScheduleDropsADueChange, ::testing::Values("switching off", "a new interval"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Test names may not contain spaces, so the readable parameter texts
                           // are mapped to identifiers.
                           return std::string(info.param) == "switching off" ? "SwitchingOff" : "ANewInterval";
                         });

// A full-screen program in front (a game, a video, a presentation) holds a timed change that falls
// due as an open box does: the minutes are counted and the labels kept current, and the change runs
// once, at the first tick after the program has gone. Each signal of it, and what is not one.
using ShellState = platform::ShellState;
using Foreground = platform::memory::MemoryPlatform::ForegroundWindow;

// One situation in front of the program and whether it must hold a timed change. The defaults
// describe nothing in front, so a row sets just the signal it is about; rows that must not hold
// have to say so, as holds starts out true.
struct InFront {
  const char* name;
  ShellState shell = ShellState::AcceptsNotifications;
  // Empty means that no foreground window is set. The rectangle is given as left, top, right,
  // bottom, unlike the monitors in SetUp, which are given as left, top, width, height: the second
  // monitor {64, 0, 32, 24} is covered exactly by a window of {64, 0, 96, 24}.
  std::optional<Foreground> window{};
  bool two_monitors = false;  // a second monitor of 32 x 24 right of the screen of 64 x 48
  bool holds = true;
};

void PrintTo(const InFront& c, std::ostream* os) { *os << c.name; }

class ScheduleBehindAFullScreenProgram : public ProgramTest, public ::testing::WithParamInterface<InFront> {
 protected:
  // Does not start the program, so that each test decides whether the full-screen program is there
  // before the start or arrives later.
  void SetUp() override {
    earlier_run();
    picture("a.bmp", 4, 4, 0xFF);
    picture("b.bmp", 4, 4, 0xFF00);
    if (GetParam().two_monitors) sys.set_monitors({{0, 0, 64, 48, true}, {64, 0, 32, 24, false}});
  }
  void come_in_front() {
    sys.shell_state = GetParam().shell;
    sys.foreground_window = GetParam().window;
  }
  // Resets both signals, whichever of them the row had set, so the same call ends each situation.
  void leave() {
    sys.shell_state = ShellState::AcceptsNotifications;
    sys.foreground_window.reset();
  }
  std::size_t changes() { return sys.memory_calls().wallpaper.size(); }
  // A tick a minute later.
  void minute(zel_vazu& z) {
    // Whole minutes keep the seconds at 15, which the expected clock labels rely on, and make each
    // call count exactly one new minute.
    sys.advance(60);
    z.Timer1.user_tick();
  }
};

// The program starts with nothing in front, and the signal appears after the first minute has been
// counted. The count then reaches 5 at 09:34:15, the change falls due at 09:35:15, and it is held
// until the first tick after leave().
TEST_P(ScheduleBehindAFullScreenProgram, HoldsADueTimedChangeUntilItHasGone) {
  zel_vazu& z = start();
  z.form1.HScroll1.user_set_value(5);
  z.form1.Option1.user_click();
  z.Timer1.user_tick();  // 09:30:15, the first minute
  const std::size_t before = changes();
  come_in_front();
  for (int m = 1; m <= 4; ++m) minute(z);
  EXPECT_EQ(changes(), before) << "not due yet";
  minute(z);  // the sixth minute counted against an interval of five: due
  // Rows that do not hold end here. Their change at the due minute also proves that the timing is
  // right, so the missing change in the other rows is due to the signal and not to a miscount.
  if (!GetParam().holds) {
    EXPECT_EQ(changes(), before + 1) << "nothing in front holds the change";
    return;
  }
  // Held at the due minute and three more, the count going on; the countdown as behind an open box.
  for (int m = 0; m < 4; ++m) {
    // The first pass looks at the due minute itself, 09:35:15, where the count is 0 and the label
    // says 5; the fourth looks at 09:38:15 with a count of 3. The minute added at the end of that
    // pass leads to 09:39:15.
    EXPECT_EQ(changes(), before) << "held at minute " << m;
    EXPECT_EQ(z.form1.Label2.caption(), "壁紙チェンジまであと" + std::to_string(5 - z.count_t) + "分");
    EXPECT_EQ(z.form1.Label3.caption(), "時間 09:3" + std::to_string(5 + m) + ":15") << "the clock goes on";
    minute(z);
  }
  EXPECT_EQ(z.count_t, 4);
  leave();
  // One second stays within the minute 09:39, so this tick counts nothing and the change it runs
  // can only be the held one.
  sys.advance(1);
  z.Timer1.user_tick();
  EXPECT_EQ(changes(), before + 1) << "the first tick after it has gone runs the change";
  // Still 5 - 4: running the held change late does not start the count again, so the rhythm stays
  // the one it would have had without the wait.
  EXPECT_EQ(z.form1.Label2.caption(), "壁紙チェンジまであと1分");
  // Brings the count to 5 at 09:40:16. The next regular change would be due a minute later, so one
  // seen here would be the held change running twice.
  minute(z);
  EXPECT_EQ(changes(), before + 1) << "and only once";
  EXPECT_FALSE(sys.ended);
}

// The signal is set before start() so that the change at startup meets it too. Rows that hold
// nothing run as well and must give the same two changes, since only timed changes look at what is
// in front.
TEST_P(ScheduleBehindAFullScreenProgram, ChangeNowAndTheStartsChangeAreNotHeld) {
  come_in_front();
  zel_vazu& z = start();
  EXPECT_EQ(changes(), 1u) << "the start's change";
  z.form1.Command3.user_click();
  EXPECT_EQ(changes(), 2u) << "change-now";
}

// Several rows differ from a holding one in a single point: a window ending at 44 of 48 rows,
// another window class, or one more flag set. WindowCoveringHalfTheDesk covers the second monitor
// whole but only the right half of the first, where most of its area lies (1536 against 768
// pixels), and must not hold. Row names become test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Schedule, ScheduleBehindAFullScreenProgram,
    ::testing::Values(
        InFront{.name = "ShellBusy", .shell = ShellState::Busy},
        InFront{.name = "Direct3DFullScreen", .shell = ShellState::D3dFullScreen},
        InFront{.name = "PresentationMode", .shell = ShellState::Presentation},
        InFront{.name = "WindowCoveringTheScreen", .window = Foreground{{0, 0, 64, 48}, "VideoPlayer"}},
        InFront{.name = "WindowBeyondTheScreen", .window = Foreground{{-8, -8, 72, 56}, "Game"}},
        InFront{.name = "WindowCoveringTheSecondMonitor",
                .window = Foreground{{64, 0, 96, 24}, "Game"},
                .two_monitors = true},
        InFront{.name = "ShellQuiet", .shell = ShellState::QuietTime, .holds = false},
        InFront{.name = "ShellNotPresent", .shell = ShellState::NotPresent, .holds = false},
        InFront{.name = "WindowAboveTheTaskbar", .window = Foreground{{0, 0, 64, 44}, "Editor"}, .holds = false},
        InFront{.name = "WindowCoveringHalfTheDesk",
                .window = Foreground{{32, 0, 96, 48}, "Editor"},
                .two_monitors = true,
                .holds = false},
        InFront{.name = "MaximisedWindowWithTheTaskbarHidden",
                .window = Foreground{{-8, -8, 72, 56}, "Editor", false, true},
                .holds = false},
        InFront{.name = "Desktop", .window = Foreground{{0, 0, 64, 48}, "Progman"}, .holds = false},
        InFront{.name = "DesktopWorker", .window = Foreground{{0, 0, 64, 48}, "WorkerW"}, .holds = false},
        InFront{.name = "Taskbar", .window = Foreground{{0, 0, 64, 48}, "Shell_TrayWnd"}, .holds = false},
        InFront{.name = "OurOwnWindow", .window = Foreground{{0, 0, 64, 48}, "zel_vazu", true}, .holds = false}),
    [](const ::testing::TestParamInfo<InFront>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel::test
