// The memo window: one multi-line text, the date stamp, the dated copy and the close button.
#pragma once

#include "platform/controls.h"

namespace zel {

class zel_vazu;

class cal {
 public:
  explicit cal(zel_vazu& main);

  // Places the window directly above the dialog's place (twips).
  void place();
  // Opening from the dialog's memo button and at startup.
  void open();
  // Opening from the tray's left double-click.
  void open_from_tray();

  platform::Window window{"cal"};
  platform::TextBox Text1{"Text1"};
  platform::Button Command2{"Command2"};
  platform::Button Command3{"Command3"};
  platform::Button Command1{"Command1"};

  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  bool Text1_KeyDown(int key, int shift);

 private:
  zel_vazu& main_;
};

}  // namespace zel
