// The memo window: one multi-line text, the date stamp, the dated copy and the close button; what is
// typed is saved a few seconds after typing stops, and when the window loses the focus.
#pragma once

#include "toolkit/controls.h"

namespace zel {

class zel_vazu;

class cal {
 public:
  explicit cal(zel_vazu& main);

  // Places the window directly above the dialog's place, or to its left where the work area is too
  // low for that: never on the dialog.
  void place();
  // Opening from the dialog's memo button and at startup: in front of the dialog.
  void open();
  // Opening from the tray's left double-click: placed again, in front, in the foreground.
  void open_from_tray();

  // The controls, each named by its kind and a number (Text1, Command1): the name gives the control
  // its child-window id in the Win32 backend (win32/control_ids.h), by which the end-to-end driver
  // finds it.
  toolkit::Window window{"cal"};         // the memo window, its caption today's greeting
  toolkit::TextBox Text1{"Text1"};       // the memo's text
  toolkit::Button Command2{"Command2"};  // "今日のバックアップ": today's dated copy of the memo
  toolkit::Button Command3{"Command3"};  // "Today": today's date stamped at the caret
  toolkit::Button Command1{"Command1"};  // "閉じる": save the memo and hide the window
  toolkit::Timer Timer1{"Timer1"};       // the memo saved a few seconds after typing stops

  void Command1_Click();  // save and hide
  void Command2_Click();  // the dated copy
  void Command3_Click();  // the date stamp
  // Ctrl+T puts today's date on the clipboard, Ctrl+Return closes as "閉じる" does; true when the
  // text box must not handle the key itself.
  bool Text1_KeyDown(int key, int shift);
  // Every change of the text starts the wait for the background save again; the window losing the
  // focus saves at once.
  void Text1_Change();
  void Timer1_Timer();
  void window_Deactivate();

 private:
  zel_vazu& main_;
};

}  // namespace zel
