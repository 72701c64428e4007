// Native peers of the program's windows and controls.
//
// Each top-level window of the program is a window of its own class "zel_vazu.<name>"; its controls
// are child windows of the standard classes (BUTTON, STATIC, EDIT, SCROLLBAR) with stable ids
// (control_ids.h). The window procedure of the top-level window routes the children's
// notifications to their peers, which report them to the controls through their user_* functions.
#pragma once

#include "platform/controls.h"
#include "platform/win32/win32_platform.h"

#include <vector>

namespace zel::platform::win32 {

class ChildPeer;

class WindowPeer : public ControlPeer {
 public:
  WindowPeer(Win32Platform& platform, Window& window);
  ~WindowPeer() override;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;

  void changed(Prop what) override;
  void focus() override;
  std::uint32_t handle() const override { return to_handle(hwnd_); }

  HWND hwnd() const { return hwnd_; }
  HWND tooltips() const { return tooltips_; }
  Window& window() { return window_; }
  Win32Platform& platform() { return platform_; }
  bool wants_dialog_keys() const { return IsWindowVisible(hwnd_) != FALSE; }

  // Children report here so the window can route messages to them.
  void add_child(ChildPeer* c) { children_.push_back(c); }
  void remove_child(ChildPeer* c);
  // Places the window: position from the control, size grown where the controls need more room.
  void apply_bounds();
  int extra_height() const override { return grown_px_; }

  // The dpi of the monitor the window stands on: its controls' pixels, fonts and icons are of it.
  int dpi() const { return dpi_; }
  Scale scale() const { return Scale(dpi_); }
  // Lays the window's controls out again at another dpi, with fonts and icons of that dpi.
  void set_dpi(int dpi);

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp);
  ChildPeer* child_of(HWND h) const;
  // The window's outer size at a dpi: its bounds' size, grown where its controls need more room than
  // the system's frame and caption leave them.
  struct OuterSize {
    int width, height, grown_width, grown_height;
  };
  OuterSize outer_size(int dpi) const;
  void set_icons();

  Win32Platform& platform_;
  Window& window_;
  HWND hwnd_ = nullptr;
  HWND tooltips_ = nullptr;
  DWORD style_ = 0, ex_style_ = 0;
  int dpi_ = 96;
  int grown_px_ = 0;          // the height added by apply_bounds
  bool positioning_ = false;  // apply_bounds is moving the window: it sets the size itself
  std::vector<ChildPeer*> children_;
};

// Creates the peers of a window and of all its controls.
void realize_window(Win32Platform& platform, Window& window);

}  // namespace zel::platform::win32
