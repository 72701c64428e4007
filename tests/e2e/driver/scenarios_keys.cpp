// The settings dialog by the keyboard, and the foreground its opening from the tray takes: real keys
// through the system's input queue, to the window the program brought to the foreground itself.
#include <string>
#include <vector>

#include "run.h"

using namespace e2e;

namespace {

// A key down and up through the input queue, with Shift held when asked.
bool key(WORD vk, bool shift = false) { return shift ? press({VK_SHIFT}, vk) : press({}, vk); }

// The name of the dialog's control that has the focus, "(none)" when none of them.
std::string focus_name(Run& r) {
  const HWND f = focus_of(r.dialog);
  for (const char* name : {"Option1", "Option2", "Option4", "Option3", "Option5", "Option6", "Command3", "Command4",
                           "Command5", "Command2", "Command1", "HScroll1"})
    if (f && f == r.dlg(name)) return name;
  return f == r.dialog ? "(the dialog)" : "(none)";
}

// Presses the key and waits for the focus to reach `want`.
bool key_to(Run& r, WORD vk, bool shift, const std::string& want) {
  std::string seen;
  key(vk, shift);
  const bool ok = eventually([&] { return (seen = focus_name(r)) == want; }, 5000);
  if (!ok) note("the focus is on " + seen + ", wanted " + want + (shift ? " (Shift+Tab)" : ""));
  return ok;
}

// Which button of each frame is selected, as the dialog shows it.
std::string choices(Run& r) {
  std::string s;
  for (const char* name : {"Option1", "Option2", "Option4", "Option3", "Option5", "Option6"})
    if (checked(r.dlg(name))) s += std::string(s.empty() ? "" : " ") + name;
  return s;
}

// Random on, fit off, the timed change left off: a choice of each kind in each frame.
const std::string kChosen = "Option2 Option4 Option6";

// Wine's taskbar (20 pixels at 100 %) is lower than the dialog's bottom gap, so the rule alone keeps
// the dialog out of its band; what is seen here is only that it stays inside the work area.
void dialog_inside_the_work_area(Run& r) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT d = rect(r.dialog);
  check(d.left >= work.left && d.top >= work.top && d.right <= work.right && d.bottom <= work.bottom,
        "the dialog lies inside the work area (" + rect_text(d) + " in " + rect_text(work) + ")");
}

// Nothing here brings the dialog forward but the program itself, on the tray's click.
void dialog_in_front_from_the_tray(Run& r) {
  check(eventually([&] { return GetForegroundWindow() == r.dialog && focus_of(r.dialog) == r.dlg("Command1"); }),
        "opened from the tray, the dialog is in the foreground with 終了 focused");
}

void choose_random_and_no_fit(Run& r) {
  click(r.dialog, control_id("Option4"));
  click(r.dialog, control_id("Option6"));
  check(eventually([&] { return choices(r) == kChosen; }), "random on, fit off (" + choices(r) + ")");
}

// Tab goes round every tab stop, reaching each frame at its selected button; twice round, then
// twice back with Shift+Tab.
void tab_goes_round(Run& r) {
  const std::vector<std::string> round = {"HScroll1", "Option2",  "Option4",  "Option6", "Command3",
                                          "Command4", "Command5", "Command2", "Command1"};
  bool tab_ok = true, back_ok = true;
  for (int pass = 0; pass < 2 && tab_ok; ++pass)
    for (const std::string& name : round)
      if (!(tab_ok = key_to(r, VK_TAB, false, name))) break;
  check(tab_ok, "Tab goes twice round the dialog, each frame at its selected button");
  const std::size_t n = round.size();
  for (std::size_t k = 1; k <= 2 * n && back_ok; ++k) back_ok = key_to(r, VK_TAB, true, round[n - 1 - k % n]);
  check(back_ok, "Shift+Tab goes round the other way");
  check(choices(r) == kChosen, "after Tab round every choice is as it was (" + choices(r) + ")");
  check(text(r.dlg("Label3")) == "時間 --:--", "the timed change is still off (" + text(r.dlg("Label3")) + ")");
}

// The arrow keys move within a frame and select, as a click does: the timed change on and off.
void arrows_select_within_a_frame(Run& r) {
  if (key_to(r, VK_TAB, false, "HScroll1") && key_to(r, VK_TAB, false, "Option2")) {
    check(key_to(r, VK_RIGHT, false, "Option1") && eventually([&] { return checked(r.dlg("Option1")); }, 5000),
          "Right selects the timed change's on");
    const bool runs = eventually([&] { return text(r.dlg("Label3")) != "時間 --:--"; }, 5000);
    check(runs, "with its handling: the clock runs (" + text(r.dlg("Label3")) + ")");
    check(key_to(r, VK_LEFT, false, "Option2") && eventually([&] { return checked(r.dlg("Option2")); }, 5000) &&
              eventually([&] { return text(r.dlg("Label3")) == "時間 --:--"; }, 5000),
          "Left selects off again, and the clock stops");
    check(key_to(r, VK_DOWN, false, "Option1") && key_to(r, VK_UP, false, "Option2"),
          "Down and Up go round the pair too");
    check(key_to(r, VK_TAB, false, "Option4"), "Tab leaves the frame for the next one's selected button");
    check(key_to(r, VK_RIGHT, false, "Option3") && key_to(r, VK_RIGHT, false, "Option4"),
          "the arrows go round the random change's pair");
  }
  const bool kept = eventually([&] { return choices(r) == kChosen; }, 5000);
  check(kept, "the choices are those made before the keys (" + choices(r) + ")");
}

// The memo window opened from the tray takes the foreground too: the keys typed go into its text.
void memo_in_front_takes_the_keys(Run& r) {
  tray_notify(r.pic, WM_LBUTTONDBLCLK);
  const bool memo_front =
      eventually([&] { return GetForegroundWindow() == r.memo && focus_of(r.memo) == r.mem("Text1"); });
  check(memo_front, "opened from the tray, the memo window is in the foreground with the focus in its text");
  if (memo_front) {
    key('Q');
    key('W');
    const bool typed = eventually([&] { return text(r.mem("Text1")) == "qw"; }, 5000);
    check(typed, "keys typed go into the memo (" + text(r.mem("Text1")) + ")");
  }
}

// Timed change off (field 3), random on (field 8: 0), fit off (field 9: 1) in the settings file.
void settings_hold_the_choices(Run& r) {
  const auto dat = read_file(r.data(L"zel_vazu.dat"));
  check(dat.size() == 40 && dat[12] == 0 && dat[32] == 0 && dat[36] == 1,
        "the settings file holds the choices as made (" + std::to_string(dat.size()) + " bytes)");
}

void dialog_keys(Run& r) {
  if (!start_first(r)) return;
  check(eventually([&] { return tray_has_icon(r.pic); }), "the tray icon is there");
  if (!r.open_dialog()) return;
  dialog_inside_the_work_area(r);
  dialog_in_front_from_the_tray(r);
  choose_random_and_no_fit(r);
  tab_goes_round(r);
  arrows_select_within_a_frame(r);
  memo_in_front_takes_the_keys(r);
  r.quit(false);
  settings_hold_the_choices(r);
}

ScenarioRegistration reg_dialog_keys(L"dialog_keys", dialog_keys);

}  // namespace
