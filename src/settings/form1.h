// The settings dialog: the choices live in its controls.
#pragma once

#include "core/placement.h"
#include "platform/controls.h"

namespace zel {

class zel_vazu;

class Form1 {
 public:
  explicit Form1(zel_vazu& main);

  // Places the dialog at the screen's bottom-right.
  void place();
  // Where place() puts the dialog, its rows added by the backend included.
  PixelRect place_rect();
  // The tray's right press: show, focus "終了", place, topmost, focus the window.
  void open_from_tray();

  platform::Window window{"Form1"};
  platform::Frame Frame1{"Frame1"};
  platform::OptionButton Option1{"Option1"};
  platform::OptionButton Option2{"Option2"};
  platform::Frame Frame2{"Frame2"};
  platform::OptionButton Option4{"Option4"};
  platform::OptionButton Option3{"Option3"};
  platform::Frame Frame3{"Frame3"};
  platform::OptionButton Option5{"Option5"};
  platform::OptionButton Option6{"Option6"};
  platform::Button Command3{"Command3"};
  platform::PictureHolder Picture1{"Picture1"};
  platform::Button Command4{"Command4"};
  platform::Button Command5{"Command5"};
  platform::Button Command2{"Command2"};
  platform::Button Command1{"Command1"};
  platform::Slider HScroll1{"HScroll1"};
  platform::Label Label3{"Label3"};
  platform::Label Label2{"Label2"};
  platform::Label Label1{"Label1"};

  // The colour dialog keeps the colour last chosen in this run.
  std::uint32_t CommonDialog1_Color = 0;

  // Handlers.
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void Option1_Click();
  void Option2_Click();
  void HScroll1_Change();

 private:
  zel_vazu& main_;
};

}  // namespace zel
