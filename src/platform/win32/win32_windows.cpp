#include "platform/win32/win32_windows.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "platform/utf16.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/win32_text.h"

namespace zel::platform::win32 {

namespace {

const wchar_t kPeerProp[] = L"zel_vazu.peer";
const wchar_t kPictureClass[] = L"zel_vazu.picture";
// Sent before WM_DPICHANGED on Windows 10 1703 and later (the headers name it for that version only).
constexpr UINT kWmGetDpiScaledSize = 0x02E4;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Child controls

class ChildPeer : public ControlPeer {
 public:
  ChildPeer(WindowPeer& owner, Control& control) : owner_(owner), control_(control) { owner_.add_child(this); }
  ~ChildPeer() override {
    owner_.remove_child(this);
    if (hwnd_) {
      RemovePropW(hwnd_, kPeerProp);
      DestroyWindow(hwnd_);
    }
  }
  ChildPeer(const ChildPeer&) = delete;
  ChildPeer& operator=(const ChildPeer&) = delete;

  void changed(Prop what) override {
    switch (what) {
      case Prop::Caption:
        // The clock and countdown labels get their captions every second: converted into the
        // control's one buffer, and handed to the system only when the text is not what it shows.
        if (hwnd_ && caption_.assign(control_.caption())) SetWindowTextW(hwnd_, caption_.c_str());
        break;
      case Prop::Bounds:
        if (hwnd_) {
          const RECT r = pixel_rect();
          SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        }
        update_tooltip();
        break;
      case Prop::Font:
        if (hwnd_) SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), TRUE);
        break;
      case Prop::ToolTip:
        update_tooltip();
        break;
      default:
        break;
    }
  }
  void focus() override {
    if (hwnd_) SetFocus(hwnd_);
  }
  std::uint32_t handle() const override { return to_handle(hwnd_); }

  // Notifications routed by the window procedure of the top-level window.
  virtual void command(WORD /*code*/) {}
  virtual void scroll(WORD /*code*/, WORD /*pos*/) {}
  virtual HBRUSH colour(HDC /*dc*/) { return nullptr; }
  virtual bool tick(UINT_PTR /*id*/) { return false; }

  // The window went to another dpi: the control takes its place, font and pictures at it.
  virtual void rescale() {
    if (!hwnd_) return;
    const RECT r = pixel_rect();
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), TRUE);
    update_tooltip();
  }

  HWND hwnd() const { return hwnd_; }
  Control& control() { return control_; }
  bool has_window() const { return hwnd_ != nullptr; }
  // The control's rectangle in the window's client area, in pixels at a scale; each edge is
  // converted on its own, so that controls laid out edge to edge stay so at every scale.
  RECT pixel_rect(const Scale& s) const {
    Bounds b = control_.bounds();
    if (const Control* frame = control_.container()) {
      b.left += frame->bounds().left;
      b.top += frame->bounds().top;
    }
    return {s.pixels(b.left), s.pixels(b.top), s.pixels(b.left + b.width), s.pixels(b.top + b.height)};
  }
  // The same at the window's dpi.
  RECT pixel_rect() const { return pixel_rect(owner_.scale()); }

 protected:
  Win32Platform& platform() const { return owner_.platform(); }
  WindowPeer& owner() { return owner_; }
  HFONT font() const { return platform().font(control_.font(), owner_.dpi()); }
  // An icon at a size the system gives for the window's dpi (SM_CXICON, SM_CXSMICON).
  HICON icon_at(const std::string& name, int metric) const {
    return platform().icon(name, platform().metric(metric, owner_.dpi()));
  }

  void create(const wchar_t* cls, DWORD style, DWORD ex_style = 0) {
    const RECT r = pixel_rect();
    const int id = control_id(control_.name());
    caption_.assign(control_.caption());
    hwnd_ = CreateWindowExW(ex_style, cls, caption_.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, r.left,
                            r.top, r.right - r.left, r.bottom - r.top, owner_.hwnd(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), platform().instance(), nullptr);
    if (!hwnd_) return;
    SetPropW(hwnd_, kPeerProp, this);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
    update_tooltip();
  }

  // Frames get a tool over their rectangle of the parent: a group box lets the mouse through to
  // its parent and never sees it.
  virtual bool tooltip_by_rect() const { return false; }

  void update_tooltip() {
    HWND tips = owner_.tooltips();
    if (!tips || !hwnd_) return;
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = owner_.hwnd();
    if (tooltip_by_rect()) {
      ti.uFlags = TTF_SUBCLASS;
      ti.uId = static_cast<UINT_PTR>(control_id(control_.name()));
      ti.rect = pixel_rect();
    } else {
      ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
      ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
    }
    if (tool_added_) {
      SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
      tool_added_ = false;
    }
    if (control_.tooltip().empty()) return;
    tip_text_ = widen(control_.tooltip());
    ti.lpszText = tip_text_.data();
    tool_added_ = SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)) != FALSE;
  }

  void report_focus() {
    if (Window* w = control_.window()) w->user_focus(&control_);
  }

  HWND hwnd_ = nullptr;

 private:
  WindowPeer& owner_;
  Control& control_;
  Utf16Buffer<wchar_t> caption_;  // the caption as the control was last given it
  std::wstring tip_text_;
  bool tool_added_ = false;
};

namespace {

class FramePeer : public ChildPeer {
 public:
  FramePeer(WindowPeer& owner, Frame& frame) : ChildPeer(owner, frame) { create(L"BUTTON", BS_GROUPBOX); }

 protected:
  bool tooltip_by_rect() const override { return true; }
};

class OptionPeer : public ChildPeer {
 public:
  OptionPeer(WindowPeer& owner, OptionButton& option) : ChildPeer(owner, option), option_(option) {
    // Not an automatic radio button: the control decides which button of its frame is selected.
    create(L"BUTTON", BS_RADIOBUTTON | BS_NOTIFY | WS_TABSTOP);
    changed(Prop::Checked);
  }
  void changed(Prop what) override {
    if (what == Prop::Checked) {
      if (hwnd_) SendMessageW(hwnd_, BM_SETCHECK, option_.value() ? BST_CHECKED : BST_UNCHECKED, 0);
      return;
    }
    ChildPeer::changed(what);
  }
  void command(WORD code) override {
    if (code == BN_CLICKED) option_.user_click();
    if (code == BN_SETFOCUS) report_focus();
  }

 private:
  OptionButton& option_;
};

class ButtonPeer : public ChildPeer {
 public:
  ButtonPeer(WindowPeer& owner, Button& button) : ChildPeer(owner, button), button_(button) {
    create(L"BUTTON", BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP | (button.icon().empty() ? 0 : BS_ICON));
    changed(Prop::Picture);
  }
  void rescale() override {
    ChildPeer::rescale();
    changed(Prop::Picture);
  }
  void changed(Prop what) override {
    if (what == Prop::Picture) {
      if (!hwnd_) return;
      // The program's icon at the size the system gives large icons at the window's dpi: 32 pixels at
      // 100 %, 64 at 200 %.
      HICON icon = button_.icon().empty() ? nullptr : icon_at(button_.icon(), SM_CXICON);
      LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
      style = icon ? (style | BS_ICON) : (style & ~static_cast<LONG_PTR>(BS_ICON));
      SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
      SendMessageW(hwnd_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
      InvalidateRect(hwnd_, nullptr, TRUE);
      return;
    }
    ChildPeer::changed(what);
  }
  void command(WORD code) override {
    if (code == BN_CLICKED) button_.user_click();
    if (code == BN_SETFOCUS) report_focus();
  }

 private:
  Button& button_;
};

class LabelPeer : public ChildPeer {
 public:
  LabelPeer(WindowPeer& owner, Label& label) : ChildPeer(owner, label) { create(L"STATIC", SS_LEFT | SS_NOPREFIX); }
};

// The slider is a horizontal scroll bar control.
class SliderPeer : public ChildPeer {
 public:
  SliderPeer(WindowPeer& owner, Slider& slider) : ChildPeer(owner, slider), slider_(slider) {
    create(L"SCROLLBAR", SBS_HORZ | WS_TABSTOP);
    changed(Prop::Value);
  }
  void changed(Prop what) override {
    if (what == Prop::Value) {
      if (!hwnd_) return;
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
      si.nMin = slider_.min();
      si.nMax = slider_.max();
      si.nPage = 0;
      si.nPos = slider_.value();
      SetScrollInfo(hwnd_, SB_CTL, &si, TRUE);
      return;
    }
    ChildPeer::changed(what);
  }
  void scroll(WORD code, WORD pos) override {
    int v = slider_.value();
    switch (code) {
      case SB_LINELEFT:
        v -= slider_.small_change();
        break;
      case SB_LINERIGHT:
        v += slider_.small_change();
        break;
      case SB_PAGELEFT:
        v -= slider_.large_change();
        break;
      case SB_PAGERIGHT:
        v += slider_.large_change();
        break;
      case SB_LEFT:
        v = slider_.min();
        break;
      case SB_RIGHT:
        v = slider_.max();
        break;
      // The value changes when the thumb is let go, not while it is dragged.
      case SB_THUMBPOSITION:
        v = static_cast<short>(pos);
        break;
      default:
        return;
    }
    slider_.user_set_value(std::clamp(v, slider_.min(), slider_.max()));
  }

 private:
  Slider& slider_;
};

class TextBoxPeer : public ChildPeer {
 public:
  TextBoxPeer(WindowPeer& owner, TextBox& box) : ChildPeer(owner, box), box_(box) {
    DWORD style = WS_TABSTOP | ES_AUTOVSCROLL | ES_NOHIDESEL;
    if (box.multi_line)
      style |= ES_MULTILINE | ES_WANTRETURN;
    else
      style |= ES_AUTOHSCROLL;
    if (box.vertical_scroll) style |= WS_VSCROLL;
    if (box.border) style |= WS_BORDER;
    create(L"EDIT", style);
    if (!hwnd_) return;
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(hwnd_, &TextBoxPeer::keys, 1, reinterpret_cast<DWORD_PTR>(this));
    changed(Prop::Caption);
  }
  ~TextBoxPeer() override {
    if (hwnd_) RemoveWindowSubclass(hwnd_, &TextBoxPeer::keys, 1);
  }

  void changed(Prop what) override {
    if (!hwnd_) return;
    if (what == Prop::Caption) {
      updating_ = true;
      SetWindowTextW(hwnd_, widen(box_.text()).c_str());
      updating_ = false;
      return;
    }
    if (what == Prop::Selection) {
      updating_ = true;
      const std::wstring w = window_text();
      const int start = chars_to_utf16(w, box_.sel_start());
      const int end = chars_to_utf16(w, box_.sel_start() + box_.sel_length());
      SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
      SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
      updating_ = false;
      return;
    }
    ChildPeer::changed(what);
  }

  void pull() override {
    if (updating_ || !hwnd_) return;
    const std::wstring w = window_text();
    DWORD start = 0, end = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int s = utf16_to_chars(w, static_cast<int>(start));
    const int e = utf16_to_chars(w, static_cast<int>(end));
    box_.user_edit(narrow(w), s, e - s);
  }

  void command(WORD code) override {
    if (code == EN_CHANGE) pull();
    if (code == EN_SETFOCUS) report_focus();
  }

  HBRUSH colour(HDC dc) override {
    const COLORREF c = Win32Platform::resolve_colour(box_.back_color);
    SetBkColor(dc, c);
    return platform().brush(c);
  }

 private:
  std::wstring window_text() const {
    const int n = GetWindowTextLengthW(hwnd_);
    std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = GetWindowTextW(hwnd_, w.data(), n + 1);
    w.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return w;
  }

  static int shift_state() {
    return (GetKeyState(VK_SHIFT) < 0 ? kShift : 0) | (GetKeyState(VK_CONTROL) < 0 ? kCtrl : 0) |
           (GetKeyState(VK_MENU) < 0 ? kAlt : 0);
  }

  // Key-down reaches the program before the box handles the key; a key the program takes is kept
  // from the box, and so is the character it would have typed (Ctrl+Enter types a line feed).
  static LRESULT CALLBACK keys(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TextBoxPeer*>(data);
    if (!self->platform().ended()) {
      switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
          self->swallow_char_ = false;
          if (self->box_.user_key_down(static_cast<int>(wp), shift_state())) {
            self->swallow_char_ = true;
            return 0;
          }
          break;
        case WM_CHAR:
        case WM_SYSCHAR:
          if (self->swallow_char_) {
            self->swallow_char_ = false;
            return 0;
          }
          break;
        default:
          break;
      }
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
  }

  TextBox& box_;
  bool updating_ = false;
  bool swallow_char_ = false;
};

// A picture holder: its back colour, or the icon it holds. The window of the tray's icon holder is
// where the shell sends the tray's notifications, as mouse moves whose x is the mouse message.
class PicturePeer : public ChildPeer {
 public:
  PicturePeer(WindowPeer& owner, PictureHolder& holder) : ChildPeer(owner, holder), holder_(holder) {
    register_class(owner.platform().instance());
    create(kPictureClass, 0, holder.icon().empty() ? WS_EX_CLIENTEDGE : 0);
    changed(Prop::Picture);
  }
  void rescale() override {
    ChildPeer::rescale();
    changed(Prop::Picture);
  }
  void changed(Prop what) override {
    if (what == Prop::Picture || what == Prop::BackColor) {
      if (!hwnd_) return;
      if (what == Prop::Picture) icon_ = holder_.icon().empty() ? nullptr : icon_at(holder_.icon(), SM_CXICON);
      InvalidateRect(hwnd_, nullptr, TRUE);
      return;
    }
    ChildPeer::changed(what);
  }

 private:
  static void register_class(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(instance, kPictureClass, &wc)) return;
    wc.lpfnWndProc = &PicturePeer::proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPictureClass;
    RegisterClassExW(&wc);
  }

  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<PicturePeer*>(GetPropW(hwnd, kPeerProp));
    if (!self || self->platform().ended()) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        const std::uint32_t back = self->holder_.has_back_color() ? self->holder_.back_color() : 0x8000000Fu;
        FillRect(dc, &r, self->platform().brush(Win32Platform::resolve_colour(back)));
        if (self->icon_) DrawIconEx(dc, 0, 0, self->icon_, 0, 0, 0, nullptr, DI_NORMAL);
        EndPaint(hwnd, &ps);
        return 0;
      }
      case WM_MOUSEMOVE:
        self->holder_.user_mouse_move(0, 0, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
      default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  // The tray shows the small form of the same icon, at the size the shell asks for at the scale of
  // the screen it stands on.
  std::uint32_t picture_handle() const override {
    if (holder_.icon().empty()) return 0;
    Win32Platform& p = platform();
    return to_handle(p.icon(holder_.icon(), p.metric(SM_CXSMICON, p.screen_dpi())));
  }

  PictureHolder& holder_;
  HICON icon_ = nullptr;
};

// A timer ticks through WM_TIMER of its window.
class TimerPeer : public ChildPeer {
 public:
  TimerPeer(WindowPeer& owner, Timer& timer) : ChildPeer(owner, timer), timer_(timer) {
    id_ = 0x7000 + static_cast<UINT_PTR>(control_id(timer.name()));
    changed(Prop::Timer);
  }
  ~TimerPeer() override { KillTimer(owner().hwnd(), id_); }
  void changed(Prop what) override {
    if (what != Prop::Timer) return;
    if (timer_.enabled() && timer_.interval() > 0) {
      SetTimer(owner().hwnd(), id_, static_cast<UINT>(timer_.interval()), nullptr);
    } else {
      KillTimer(owner().hwnd(), id_);
    }
  }
  bool tick(UINT_PTR id) override {
    if (id != id_) return false;
    // Ticks go on while a box is open in a handler below us; the program keeps what must not run
    // nested in it for later.
    timer_.user_tick();
    return true;
  }

 private:
  Timer& timer_;
  UINT_PTR id_ = 0;
};

// A file list has nothing to show.
class NullPeer : public ChildPeer {
 public:
  NullPeer(WindowPeer& owner, Control& c) : ChildPeer(owner, c) {}
  void changed(Prop) override {}
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Top-level windows

WindowPeer::WindowPeer(Win32Platform& platform, Window& window) : platform_(platform), window_(window) {
  const Window::Style& st = window.style();
  const std::wstring cls = L"zel_vazu." + widen(window.name());
  HINSTANCE inst = platform.instance();
  const std::string icon_name = st.icon.empty() ? std::string("zel_vazu") : st.icon;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(inst, cls.c_str(), &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WindowPeer::proc;
    wc.hInstance = inst;
    wc.hIcon = platform.icon(icon_name, GetSystemMetrics(SM_CXICON));
    wc.hIconSm = platform.icon(icon_name, GetSystemMetrics(SM_CXSMICON));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = cls.c_str();
    RegisterClassExW(&wc);
  }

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

  hwnd_ = CreateWindowExW(ex_style_, cls.c_str(), widen(window.caption()).c_str(), style_, 0, 0, 0, 0, nullptr, nullptr,
                          inst, this);
  if (!hwnd_) return;
  if (platform.taskbar_created_message()) {
    // An elevated program would not hear that the shell came back; let the message through.
    using Filter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
      if (auto f =
              reinterpret_cast<Filter>(reinterpret_cast<void*>(GetProcAddress(user, "ChangeWindowMessageFilterEx")))) {
        f(hwnd_, platform.taskbar_created_message(), 1 /* MSGFLT_ALLOW */, nullptr);
      }
    }
  }
  // Made at the primary monitor's top-left, the window has that monitor's dpi until it is placed.
  dpi_ = platform.window_dpi(hwnd_);
  tooltips_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, inst, nullptr);
  if (tooltips_) {
    SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, scale().pixels(9000));
    SendMessageW(tooltips_, WM_SETFONT, reinterpret_cast<WPARAM>(platform.font(Font{}, dpi_)), FALSE);
  }
  set_icons();
  platform.windows_.push_back(this);
  if (!platform.main_window_) platform.main_window_ = this;
}

WindowPeer::~WindowPeer() {
  auto& ws = platform_.windows_;
  ws.erase(std::remove(ws.begin(), ws.end(), this), ws.end());
  if (platform_.main_window_ == this) platform_.main_window_ = nullptr;
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);  // the tooltip window goes with its owner
  }
}

void WindowPeer::remove_child(ChildPeer* c) {
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

ChildPeer* WindowPeer::child_of(HWND h) const {
  for (ChildPeer* c : children_)
    if (c->hwnd() == h) return c;
  return nullptr;
}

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

void WindowPeer::set_icons() {
  // The caption's and the task switcher's icons, at the sizes the system gives for the window's dpi.
  const std::string name = window_.style().icon.empty() ? std::string("zel_vazu") : window_.style().icon;
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(platform_.icon(name, platform_.metric(SM_CXICON, dpi_))));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(platform_.icon(name, platform_.metric(SM_CXSMICON, dpi_))));
}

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
  return self->handle_message(msg, wp, lp);
}

LRESULT WindowPeer::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (lp) {
        if (ChildPeer* c = child_of(reinterpret_cast<HWND>(lp))) c->command(HIWORD(wp));
      }
      return 0;
    case WM_HSCROLL:
      if (lp) {
        if (ChildPeer* c = child_of(reinterpret_cast<HWND>(lp))) c->scroll(LOWORD(wp), HIWORD(wp));
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (ChildPeer* c = child_of(reinterpret_cast<HWND>(lp))) {
        if (HBRUSH b = c->colour(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
      }
      break;
    case WM_TIMER:
      for (ChildPeer* c : children_)
        if (c->tick(wp)) return 0;
      break;
    case WM_SETFOCUS:
      // Activating the window gives the focus back to the control that had it last.
      if (Control* c = window_.focused()) {
        if (HWND h = from_handle<HWND>(c->handle()); h && h != hwnd_ && IsWindowVisible(h)) {
          SetFocus(h);
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      window_.user_close();
      return 0;
    case kWmGetDpiScaledSize: {
      // The size the window will take at the new dpi, so that the system keeps it on the monitor it
      // is being moved to.
      const OuterSize o = outer_size(LOWORD(wp));
      auto* size = reinterpret_cast<SIZE*>(lp);
      size->cx = o.width;
      size->cy = o.height;
      return TRUE;
    }
    case WM_DPICHANGED: {
      // The window was moved to a monitor of another scale, or its monitor's scale was changed: the
      // controls are laid out again, with fonts and icons of the new dpi, at the place the system
      // suggests. apply_bounds sets the place itself when its own move brought the change.
      set_dpi(LOWORD(wp));
      const OuterSize o = outer_size(dpi_);
      grown_px_ = o.grown_height;
      if (positioning_) return 0;
      RECT place{};
      if (lp) {
        place = *reinterpret_cast<const RECT*>(lp);
        place.right = place.left + o.width;
        place.bottom = place.top + o.height;
      } else {
        // No place suggested: the bottom-right corner stays, as when the window grows.
        GetWindowRect(hwnd_, &place);
        place.left = place.right - o.width;
        place.top = place.bottom - o.height;
      }
      SetWindowPos(hwnd_, nullptr, place.left, place.top, o.width, o.height, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wp && platform_.main_window() == this) platform_.end_session();
      return 0;
    default:
      if (msg == platform_.taskbar_created_message() && msg != 0 && platform_.main_window() == this) {
        platform_.shell_restarted();
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void realize_window(Win32Platform& platform, Window& window) {
  auto peer = std::make_unique<WindowPeer>(platform, window);
  WindowPeer& wp = *peer;
  window.attach(std::move(peer));
  for (Control* c : window.controls()) {
    std::unique_ptr<ControlPeer> p;
    switch (c->kind()) {
      case Kind::Frame:
        p = std::make_unique<FramePeer>(wp, static_cast<Frame&>(*c));
        break;
      case Kind::OptionButton:
        p = std::make_unique<OptionPeer>(wp, static_cast<OptionButton&>(*c));
        break;
      case Kind::Button:
        p = std::make_unique<ButtonPeer>(wp, static_cast<Button&>(*c));
        break;
      case Kind::Label:
        p = std::make_unique<LabelPeer>(wp, static_cast<Label&>(*c));
        break;
      case Kind::Slider:
        p = std::make_unique<SliderPeer>(wp, static_cast<Slider&>(*c));
        break;
      case Kind::TextBox:
        p = std::make_unique<TextBoxPeer>(wp, static_cast<TextBox&>(*c));
        break;
      case Kind::PictureHolder:
        p = std::make_unique<PicturePeer>(wp, static_cast<PictureHolder&>(*c));
        break;
      case Kind::Timer:
        p = std::make_unique<TimerPeer>(wp, static_cast<Timer&>(*c));
        break;
      case Kind::FileList:
      case Kind::Window:
        p = std::make_unique<NullPeer>(wp, *c);
        break;
    }
    c->attach(std::move(p));
  }
  // Frames lie under the option buttons they hold.
  for (Control* c : window.controls()) {
    if (c->kind() == Kind::Frame && c->handle())
      SetWindowPos(from_handle<HWND>(c->handle()), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  wp.apply_bounds();
  if (window.visible()) ShowWindow(wp.hwnd(), SW_SHOW);
}

void Win32Platform::realize(Window& window) { realize_window(*this, window); }

}  // namespace zel::platform::win32
