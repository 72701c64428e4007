#include "platform/win32/win32_window.h"

#include <algorithm>

#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_report.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <commctrl.h>

namespace zel::platform::win32 {

using toolkit::Bounds;
using toolkit::Control;
using toolkit::Font;
using toolkit::Kind;
using toolkit::Prop;
using toolkit::Scale;
using toolkit::Window;

namespace {

// Sent before WM_DPICHANGED on Windows 10 1703 and later (the headers name it for that version only).
constexpr UINT kWmGetDpiScaledSize = 0x02E4;

std::string icon_name(const Window& window) {
  return window.style().icon.empty() ? std::string("zel_vazu") : window.style().icon;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Making the window

WindowPeer::WindowPeer(Win32Platform& platform, Window& window) : platform_(platform), window_(window) {
  const std::wstring cls = register_class();
  choose_styles();
  hwnd_ = CreateWindowExW(ex_style_, cls.c_str(), widen(window.caption()).c_str(), style_, 0, 0, 0, 0, nullptr, nullptr,
                          platform.instance(), this);
  if (!hwnd_) {
    report("CreateWindowExW of the window " + window.name());
    return;
  }
  hear_taskbar_created();
  // Made at the primary monitor's top-left, the window has that monitor's dpi until it is placed.
  dpi_ = platform.window_dpi(hwnd_);
  make_tooltips();
  set_icons();
  platform.register_window(*this);
}

WindowPeer::~WindowPeer() {
  platform_.unregister_window(*this);
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);  // the tooltip window goes with its owner
  }
}

// The window's class, "zel_vazu.<name>", with the window's icons at the system's dpi.
std::wstring WindowPeer::register_class() {
  const std::wstring cls = L"zel_vazu." + widen(window_.name());
  const std::string icon = icon_name(window_);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &WindowPeer::proc;
  wc.hInstance = platform_.instance();
  wc.hIcon = platform_.icon(icon, GetSystemMetrics(SM_CXICON));
  wc.hIconSm = platform_.icon(icon, GetSystemMetrics(SM_CXSMICON));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = cls.c_str();
  platform_.register_class(wc);
  return cls;
}

void WindowPeer::choose_styles() {
  const Window::Style& st = window_.style();
  switch (st.border) {
    case Window::Border::None:
      style_ = WS_POPUP;
      break;
    case Window::Border::FixedToolWindow:
      style_ = WS_OVERLAPPED | WS_CAPTION;
      ex_style_ = WS_EX_TOOLWINDOW;
      break;
    case Window::Border::FixedSingle:
      style_ = WS_OVERLAPPED | WS_CAPTION;
      break;
  }
  if (st.border != Window::Border::None) {
    if (st.control_box) style_ |= WS_SYSMENU;
    if (st.min_button) style_ |= WS_MINIMIZEBOX;
    if (st.max_button) style_ |= WS_MAXIMIZEBOX;
  }
  // No WS_CLIPCHILDREN: group boxes do not paint their inside, the window under them does.
  ex_style_ |= WS_EX_CONTROLPARENT;
}

void WindowPeer::hear_taskbar_created() {
  if (!platform_.taskbar_created_message()) return;
  // An elevated program would not hear that the shell came back; let the message through.
  using Filter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    if (auto f =
            reinterpret_cast<Filter>(reinterpret_cast<void*>(GetProcAddress(user, "ChangeWindowMessageFilterEx")))) {
      f(hwnd_, platform_.taskbar_created_message(), 1 /* MSGFLT_ALLOW */, nullptr);
    }
  }
}

void WindowPeer::make_tooltips() {
  tooltips_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, platform_.instance(), nullptr);
  if (!tooltips_) return report("CreateWindowExW of the tool tips of " + window_.name());
  SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, scale().pixels(9000));
  SendMessageW(tooltips_, WM_SETFONT, reinterpret_cast<WPARAM>(platform_.font(Font{}, dpi_)), FALSE);
}

void WindowPeer::set_icons() {
  // The caption's and the task switcher's icons, at the sizes the system gives for the window's dpi.
  const std::string name = icon_name(window_);
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(platform_.icon(name, platform_.metric(SM_CXICON, dpi_))));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(platform_.icon(name, platform_.metric(SM_CXSMICON, dpi_))));
}

bool WindowPeer::wants_dialog_keys() const { return IsWindowVisible(hwnd_) != FALSE; }

void WindowPeer::remove_child(ChildPeer* c) {
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

// The child whose window sent a notification (its handle in lParam), nullptr for none of ours.
ChildPeer* WindowPeer::sender(LPARAM lp) const {
  if (!lp) return nullptr;
  const auto h = reinterpret_cast<HWND>(lp);
  for (ChildPeer* c : children_)
    if (c->hwnd() == h) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Place, size and dpi

WindowPeer::OuterSize WindowPeer::outer_size(int dpi) const {
  const Scale s(dpi);
  const Bounds& b = window_.bounds();
  OuterSize o{s.pixels(b.width), s.pixels(b.height), 0, 0};
  // The layout counts on thinner frames and captions than this system may draw. Where the controls
  // need more room than the outer size leaves, the window grows up and to the left: its bottom-right
  // corner stays where the program put it. A window placed on top of this one learns from
  // extra_height() how much higher this one's top edge is.
  RECT need{0, 0, 0, 0};
  for (ChildPeer* c : children_) {
    if (!c->has_window()) continue;
    const RECT r = c->pixel_rect(s);
    need.right = std::max(need.right, r.right);
    need.bottom = std::max(need.bottom, r.bottom);
  }
  if (need.right > 0 && need.bottom > 0) {
    platform_.adjust_window_rect(need, style_, ex_style_, dpi);
    const int nw = need.right - need.left, nh = need.bottom - need.top;
    if (nw > o.width) {
      o.grown_width = nw - o.width;
      o.width = nw;
    }
    if (nh > o.height) {
      o.grown_height = nh - o.height;
      o.height = nh;
    }
  }
  return o;
}

void WindowPeer::apply_bounds() {
  if (!hwnd_) return;
  const Bounds& b = window_.bounds();
  // The program places its windows in twips of the screen (the primary monitor): the position is
  // in that screen's pixels. The size and the controls are of the monitor the window goes to, which
  // is that one for every place the program gives; they follow it there first.
  const Scale screen(platform_.screen_dpi());
  const int x = screen.pixels(b.left), y = screen.pixels(b.top);
  const RECT target{x, y, x + screen.pixels(b.width), y + screen.pixels(b.height)};
  set_dpi(platform_.dpi_at(target));
  // A move that still took the window to a monitor of another scale is made once more at that one.
  for (int pass = 0; pass < 2; ++pass) {
    const int used = dpi_;
    const OuterSize o = outer_size(used);
    grown_px_ = o.grown_height;
    positioning_ = true;
    SetWindowPos(hwnd_, nullptr, x - o.grown_width, y - o.grown_height, o.width, o.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    positioning_ = false;
    if (dpi_ == used) break;
  }
}

void WindowPeer::set_dpi(int dpi) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  for (ChildPeer* c : children_) c->rescale();
  if (tooltips_) {
    SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, scale().pixels(9000));
    SendMessageW(tooltips_, WM_SETFONT, reinterpret_cast<WPARAM>(platform_.font(Font{}, dpi_)), FALSE);
  }
  set_icons();
}

// The size the window will take at the new dpi, so that the system keeps it on the monitor it is
// being moved to.
LRESULT WindowPeer::dpi_scaled_size(int dpi, SIZE& size) const {
  const OuterSize o = outer_size(dpi);
  size.cx = o.width;
  size.cy = o.height;
  return TRUE;
}

// The window was moved to a monitor of another scale, or its monitor's scale was changed: the
// controls are laid out again, with fonts and icons of the new dpi, at the place the system
// suggests. apply_bounds sets the place itself when its own move brought the change.
void WindowPeer::dpi_changed(int dpi, const RECT* suggested) {
  set_dpi(dpi);
  const OuterSize o = outer_size(dpi_);
  grown_px_ = o.grown_height;
  if (positioning_) return;
  RECT place{};
  if (suggested) {
    place = *suggested;
    place.right = place.left + o.width;
    place.bottom = place.top + o.height;
  } else {
    // No place suggested: the bottom-right corner stays, as when the window grows.
    GetWindowRect(hwnd_, &place);
    place.left = place.right - o.width;
    place.top = place.bottom - o.height;
  }
  SetWindowPos(hwnd_, nullptr, place.left, place.top, o.width, o.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// The control's state

void WindowPeer::changed(Prop what) {
  if (!hwnd_) return;
  switch (what) {
    case Prop::Caption:
      SetWindowTextW(hwnd_, widen(window_.caption()).c_str());
      break;
    case Prop::Bounds:
      apply_bounds();
      break;
    case Prop::Visible:
      ShowWindow(hwnd_, window_.visible() ? SW_SHOW : SW_HIDE);
      break;
    default:
      break;
  }
}

void WindowPeer::focus() {
  if (hwnd_) SetFocus(hwnd_);
}

// Activating the window gives the focus back to the control that had it last; false when there is
// none to give it to.
bool WindowPeer::return_focus() {
  if (Control* c = window_.focused()) {
    if (HWND h = from_handle<HWND>(c->handle()); h && h != hwnd_ && IsWindowVisible(h)) {
      SetFocus(h);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The window procedure

LRESULT CALLBACK WindowPeer::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    // The peer learns its window here: CreateWindowExW has not returned it yet.
    static_cast<WindowPeer*>(cs->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<WindowPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Once the program has ended no handler of it runs.
  if (!self || self->platform_.ended()) return DefWindowProcW(hwnd, msg, wp, lp);
  return without_exceptions([&] { return self->handle_message(msg, wp, lp); });
}

LRESULT WindowPeer::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (ChildPeer* c = sender(lp)) c->command(HIWORD(wp));
      return 0;
    case WM_HSCROLL:
      if (ChildPeer* c = sender(lp)) c->scroll(LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (ChildPeer* c = sender(lp)) {
        if (HBRUSH b = c->colour(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
      }
      break;
    case WM_TIMER:
      for (ChildPeer* c : children_)
        if (c->tick(wp)) return 0;
      break;
    case WM_SETFOCUS:
      if (return_focus()) return 0;
      break;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) window_.user_deactivate();
      break;
    case WM_CLOSE:
      window_.user_close();
      return 0;
    case kWmGetDpiScaledSize:
      return dpi_scaled_size(LOWORD(wp), *reinterpret_cast<SIZE*>(lp));
    case WM_DPICHANGED:
      dpi_changed(LOWORD(wp), reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_DISPLAYCHANGE:
      if (is_main()) window_.system_display_changed();
      break;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Everything is saved when this returns: the system may end the process any time after.
      if (wp && is_main()) platform_.end_session(window_);
      return 0;
    default:
      if (msg == platform_.taskbar_created_message() && msg != 0 && is_main()) {
        window_.system_shell_restarted();
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

// ---------------------------------------------------------------------------------------------

WindowPeer& realize_window(Win32Platform& platform, Window& window) {
  auto peer = std::make_unique<WindowPeer>(platform, window);
  WindowPeer& wp = *peer;
  window.attach(std::move(peer));
  for (Control* c : window.controls()) c->attach(make_control_peer(wp, *c));
  // Frames lie under the option buttons they hold.
  for (Control* c : window.controls()) {
    if (c->kind() == Kind::Frame && c->handle())
      SetWindowPos(from_handle<HWND>(c->handle()), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  wp.apply_bounds();
  if (window.visible()) ShowWindow(wp.hwnd(), SW_SHOW);
  return wp;
}

}  // namespace zel::platform::win32
