// Native peers of the program's top-level windows.
//
// Each top-level window of the program is a window of its own class "zel_vazu.<name>". Its window
// procedure dispatches the system's messages: the children's notifications go to their peers
// (win32_controls.h), closing to the window's control, a change of dpi lays the window out again,
// and the end of the session and the shell's return go to the platform when it is the main window.
#pragma once

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_types.h"
#include "toolkit/controls.h"

#include <vector>

namespace zel::platform::win32 {

// Runs a window procedure's handling so that no exception leaves the procedure: it would unwind
// through the system's frames. Memory that cannot be had (std::bad_alloc) ends what the handler was
// doing, and the message counts as handled with `otherwise`.
template <class F>
LRESULT without_exceptions(F handle, LRESULT otherwise = 0) noexcept {
  try {
    return handle();
  } catch (...) {
    return otherwise;
  }
}

class ChildPeer;

class WindowPeer : public toolkit::ControlPeer {
 public:
  // Makes the window, hidden, and registers it with the platform until the peer goes.
  WindowPeer(Win32Platform& platform, toolkit::Window& window);
  ~WindowPeer() override;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;

  void changed(toolkit::Prop what) override;
  void focus() override;
  std::uint32_t handle() const override { return to_handle(hwnd_); }

  HWND hwnd() const { return hwnd_; }
  HWND tooltips() const { return tooltips_; }
  toolkit::Window& window() { return window_; }
  Win32Platform& platform() { return platform_; }
  bool wants_dialog_keys() const;

  // Children report here so the window can route messages to them.
  void add_child(ChildPeer* c) { children_.push_back(c); }
  void remove_child(ChildPeer* c);
  // Places the window: position from the control, size grown where the controls need more room.
  void apply_bounds();
  int extra_height() const override { return grown_px_; }

  // The dpi of the monitor the window stands on: its controls' pixels, fonts and icons are of it.
  int dpi() const { return dpi_; }
  toolkit::Scale scale() const { return toolkit::Scale(dpi_); }
  // Lays the window's controls out again at another dpi, with fonts and icons of that dpi.
  void set_dpi(int dpi);

 private:
  // The window's outer size at a dpi: its bounds' size, grown where its controls need more room than
  // the system's frame and caption leave them.
  struct OuterSize {
    int width, height, grown_width, grown_height;
  };

  // Making the window.
  std::wstring register_class();
  void choose_styles();
  void hear_taskbar_created();
  void make_tooltips();
  void set_icons();
  OuterSize outer_size(int dpi) const;

  // The window procedure and the messages it dispatches.
  // The class's window procedure (__stdcall is CALLBACK, which <windows.h> names).
  static LRESULT __stdcall proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp);
  ChildPeer* sender(LPARAM lp) const;
  bool return_focus();
  LRESULT dpi_scaled_size(int dpi, SIZE& size) const;
  void dpi_changed(int dpi, const RECT* suggested);
  bool is_main() const { return platform_.main_window() == this; }

  Win32Platform& platform_;
  toolkit::Window& window_;
  HWND hwnd_ = nullptr;
  HWND tooltips_ = nullptr;
  DWORD style_ = 0, ex_style_ = 0;
  int dpi_ = 96;
  int grown_px_ = 0;          // the height added by apply_bounds
  bool positioning_ = false;  // apply_bounds is moving the window: it sets the size itself
  std::vector<ChildPeer*> children_;
};

// Creates the peers of a window and of all its controls, places the window and shows it if it is
// visible.
WindowPeer& realize_window(Win32Platform& platform, toolkit::Window& window);

}  // namespace zel::platform::win32
