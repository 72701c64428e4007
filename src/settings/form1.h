// The settings dialog: the choices live in its controls.
#pragma once

#include "core/placement.h"
#include "toolkit/controls.h"

namespace zel {

class zel_vazu;

// The interval of the timed change in minutes: what the slider offers, and all the settings file may
// hold.
inline constexpr int kMinInterval = 1, kMaxInterval = 180;

class Form1 {
 public:
  explicit Form1(zel_vazu& main);

  // Places the dialog at the screen's bottom-right.
  void place();
  // Where place() puts the dialog, its rows added by the backend included.
  PixelRect place_rect();
  // The tray's right press: show, focus "終了", place, topmost, focus the window.
  void open_from_tray();

  // The controls, each named by its kind and a number (Option1, HScroll1): the name gives the
  // control its child-window id in the Win32 backend (win32/control_ids.h), by which the end-to-end
  // driver finds it.
  toolkit::Window window{"Form1"};              // the settings dialog
  toolkit::Frame Frame1{"Frame1"};              // "Timer chenge": the timed change's switch
  toolkit::OptionButton Option1{"Option1"};     // timed change on
  toolkit::OptionButton Option2{"Option2"};     // timed change off (the initial choice)
  toolkit::Frame Frame2{"Frame2"};              // "Randam chenge": the random order's switch
  toolkit::OptionButton Option4{"Option4"};     // random change on
  toolkit::OptionButton Option3{"Option3"};     // random change off: the list in order (initial)
  toolkit::Frame Frame3{"Frame3"};              // "Just fit": the fit's switch
  toolkit::OptionButton Option5{"Option5"};     // fit to the screen on (initial)
  toolkit::OptionButton Option6{"Option6"};     // fit off: the picture at its own size
  toolkit::Button Command3{"Command3"};         // the icon button: change the wallpaper now
  toolkit::PictureHolder Picture1{"Picture1"};  // the margin colour's swatch
  toolkit::Button Command4{"Command4"};         // "BG color": choose the margin colour
  toolkit::Button Command5{"Command5"};         // "メモ": open the memo window
  toolkit::Button Command2{"Command2"};         // "閉じる": hide the dialog, the choices kept
  toolkit::Button Command1{"Command1"};         // "終了": ask, then end the program
  toolkit::Slider HScroll1{"HScroll1"};         // the interval of the timed change, 1 to 180 minutes
  toolkit::Label Label3{"Label3"};              // the clock, "時間 hh:mm", or "--:--" while off
  toolkit::Label Label2{"Label2"};              // the minutes left to the next change
  toolkit::Label Label1{"Label1"};              // the interval, "N分間隔でチェンジします"

  // The three switches by what they mean. Each frame always has exactly one of its two buttons
  // selected; selecting one runs its click handling as a user's click would.
  bool timer_on() const { return Option1.value(); }
  bool random_change_on() const { return Option4.value(); }
  bool fit_on() const { return Option5.value(); }
  void set_timer_on(bool on) { (on ? Option1 : Option2).set_value(true); }
  void set_random_change_on(bool on) { (on ? Option4 : Option3).set_value(true); }
  void set_fit_on(bool on) { (on ? Option5 : Option6).set_value(true); }

  // The colour dialog keeps the colour last chosen in this run.
  std::uint32_t CommonDialog1_Color = 0;

  // Handlers.
  void Command1_Click();   // quit, after asking
  void Command2_Click();   // hide the dialog
  void Command3_Click();   // change the wallpaper now
  void Command4_Click();   // the colour dialog for the margin colour
  void Command5_Click();   // open the memo window
  void Option1_Click();    // timed change switched on: the timer runs, the labels show the count
  void Option2_Click();    // timed change switched off: the timer stops, a due change is dropped
  void HScroll1_Change();  // a new interval: the count starts again

 private:
  void lay_out();

  zel_vazu& main_;
};

}  // namespace zel
