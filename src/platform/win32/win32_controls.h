// Native peers of the program's controls: child windows of the standard classes (BUTTON, STATIC,
// EDIT, SCROLLBAR) with stable ids (control_ids.h), and a class of our own for picture holders.
//
// The window procedure of the top-level window (win32_window.cpp) routes the children's
// notifications to their peers, which report them to the controls through their user_* functions.
#pragma once

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_types.h"
#include "text/utf16.h"
#include "toolkit/controls.h"

#include <memory>
#include <string>

namespace zel::platform::win32 {

class WindowPeer;

// What every control's peer does: its child window, caption, place, font and tool tip.
class ChildPeer : public toolkit::ControlPeer {
 public:
  ChildPeer(WindowPeer& owner, toolkit::Control& control);
  ~ChildPeer() override;
  ChildPeer(const ChildPeer&) = delete;
  ChildPeer& operator=(const ChildPeer&) = delete;

  // Draws a change: the peer's own properties first (draw), then those every control has.
  void changed(toolkit::Prop what) final;
  void focus() override;
  std::uint32_t handle() const override { return to_handle(hwnd_); }

  // Notifications routed by the window procedure of the top-level window.
  virtual void command(WORD /*code*/) {}
  virtual void scroll(WORD /*code*/, WORD /*pos*/) {}
  virtual HBRUSH colour(HDC /*dc*/) { return nullptr; }
  virtual bool tick(UINT_PTR /*id*/) { return false; }

  // The window went to another dpi: the control takes its place, font and pictures at it.
  virtual void rescale();

  HWND hwnd() const { return hwnd_; }
  toolkit::Control& control() { return control_; }
  bool has_window() const { return hwnd_ != nullptr; }
  // The control's rectangle in the window's client area, in pixels at a scale; each edge is
  // converted on its own, so that controls laid out edge to edge stay so at every scale.
  RECT pixel_rect(const toolkit::Scale& s) const;
  // The same at the window's dpi.
  RECT pixel_rect() const;

 protected:
  // A change of a property the peer draws itself; false for those every control has.
  virtual bool draw(toolkit::Prop /*what*/) { return false; }

  Win32Platform& platform() const;
  WindowPeer& owner() { return owner_; }
  HFONT font() const;
  // An icon at a size the system gives for the window's dpi (SM_CXICON, SM_CXSMICON).
  HICON icon_at(const std::string& name, int metric) const;

  void create(const wchar_t* cls, DWORD style, DWORD ex_style = 0);

  // Frames get a tool over their rectangle of the parent: a group box lets the mouse through to
  // its parent and never sees it.
  virtual bool tooltip_by_rect() const { return false; }
  void update_tooltip();

  void report_focus();

  HWND hwnd_ = nullptr;

 private:
  void move_to_place();

  WindowPeer& owner_;
  toolkit::Control& control_;
  text::Utf16Buffer<wchar_t> caption_;  // the caption as the control was last given it
  std::wstring tip_text_;
  bool tool_added_ = false;
};

// The peer of a control of any kind, its child window made in the owner's window.
std::unique_ptr<ChildPeer> make_control_peer(WindowPeer& owner, toolkit::Control& control);

}  // namespace zel::platform::win32
