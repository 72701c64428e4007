#include "platform/win32/win32_controls.h"

#include <algorithm>
#include <utility>

#include "platform/win32/control_ids.h"
#include "platform/win32/win32_report.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window.h"

#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

namespace zel::platform::win32 {

using toolkit::Bounds;
using toolkit::Button;
using toolkit::Control;
using toolkit::Frame;
using toolkit::kAlt;
using toolkit::kCtrl;
using toolkit::Kind;
using toolkit::kShift;
using toolkit::Label;
using toolkit::OptionButton;
using toolkit::PictureHolder;
using toolkit::Prop;
using toolkit::Scale;
using toolkit::Slider;
using toolkit::TextBox;
using toolkit::Timer;
using toolkit::Window;

namespace {

const wchar_t kPeerProp[] = L"zel_vazu.peer";
const wchar_t kPictureClass[] = L"zel_vazu.picture";

}  // namespace

// ---------------------------------------------------------------------------------------------
// What every control's peer does

ChildPeer::ChildPeer(WindowPeer& owner, Control& control) : owner_(owner), control_(control) { owner_.add_child(this); }

ChildPeer::~ChildPeer() {
  owner_.remove_child(this);
  if (hwnd_) {
    RemovePropW(hwnd_, kPeerProp);
    DestroyWindow(hwnd_);
  }
}

void ChildPeer::changed(Prop what) {
  if (draw(what)) return;
  switch (what) {
    case Prop::Caption:
      // The clock and countdown labels get their captions every second: converted into the
      // control's one buffer, and handed to the system only when the text is not what it shows.
      if (hwnd_ && caption_.assign(control_.caption())) SetWindowTextW(hwnd_, caption_.c_str());
      break;
    case Prop::Bounds:
      if (hwnd_) move_to_place();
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

void ChildPeer::focus() {
  if (hwnd_) SetFocus(hwnd_);
}

void ChildPeer::rescale() {
  if (!hwnd_) return;
  move_to_place();
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), TRUE);
  update_tooltip();
}

void ChildPeer::move_to_place() {
  const RECT r = pixel_rect();
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT ChildPeer::pixel_rect(const Scale& s) const {
  Bounds b = control_.bounds();
  if (const Control* frame = control_.container()) {
    b.left += frame->bounds().left;
    b.top += frame->bounds().top;
  }
  return {s.pixels(b.left), s.pixels(b.top), s.pixels(b.left + b.width), s.pixels(b.top + b.height)};
}

RECT ChildPeer::pixel_rect() const { return pixel_rect(owner_.scale()); }

Win32Platform& ChildPeer::platform() const { return owner_.platform(); }

HFONT ChildPeer::font() const { return platform().font(control_.font(), owner_.dpi()); }

HICON ChildPeer::icon_at(const std::string& name, int metric) const {
  return platform().icon(name, platform().metric(metric, owner_.dpi()));
}

void ChildPeer::create(const wchar_t* cls, DWORD style, DWORD ex_style) {
  const RECT r = pixel_rect();
  const int id = control_id(control_.name());
  caption_.assign(control_.caption());
  // The dialog keys go by these: Tab to the next control with a tab stop, the arrow keys within a
  // group (the option buttons of one frame).
  if (control_.tab_stop()) style |= WS_TABSTOP;
  if (control_.group_start()) style |= WS_GROUP;
  hwnd_ = CreateWindowExW(ex_style, cls, caption_.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, r.left,
                          r.top, r.right - r.left, r.bottom - r.top, owner_.hwnd(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), platform().instance(), nullptr);
  if (!hwnd_) return report("CreateWindowExW of the control " + control_.name());
  SetPropW(hwnd_, kPeerProp, this);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
  update_tooltip();
}

void ChildPeer::update_tooltip() {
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

void ChildPeer::report_focus() {
  if (Window* w = control_.window()) w->user_focus(&control_);
}

// ---------------------------------------------------------------------------------------------
// The peers of each kind of control

namespace {

class FramePeer : public ChildPeer {
 public:
  FramePeer(WindowPeer& owner, Frame& frame) : ChildPeer(owner, frame) { create(L"BUTTON", BS_GROUPBOX); }

 protected:
  bool tooltip_by_rect() const override { return true; }
};

// A push or option button: its clicks reach the control, and so does the focus it takes.
template <class C>
class PressablePeer : public ChildPeer {
 public:
  PressablePeer(WindowPeer& owner, C& control) : ChildPeer(owner, control), pressable_(control) {}
  void command(WORD code) override {
    if (code == BN_CLICKED) pressable_.user_click();
    if (code == BN_SETFOCUS) report_focus();
  }

 protected:
  C& pressable_;
};

// An option button. Its frame's pair is one group: Tab stops only at the selected button, and the
// arrow keys go to the control, which selects the next button of the frame. The system's own
// notice that a button gained the focus unselected (Windows, and Wine from version 9, send
// BN_CLICKED then) is no click: the focus alone never changes a choice.
class OptionPeer : public PressablePeer<OptionButton> {
 public:
  OptionPeer(WindowPeer& owner, OptionButton& option) : PressablePeer(owner, option) {
    // Not an automatic radio button: the control decides which button of its frame is selected.
    create(L"BUTTON", BS_RADIOBUTTON | BS_NOTIFY);
    if (!hwnd_) return;
    SetWindowSubclass(hwnd_, &OptionPeer::keys, 1, reinterpret_cast<DWORD_PTR>(this));
    changed(Prop::Checked);
  }
  ~OptionPeer() override {
    if (hwnd_) RemoveWindowSubclass(hwnd_, &OptionPeer::keys, 1);
  }
  void command(WORD code) override {
    if (code == BN_CLICKED && gaining_focus_) return;
    PressablePeer::command(code);
  }

 protected:
  bool draw(Prop what) override {
    if (what != Prop::Checked) return false;
    if (!hwnd_) return true;
    SendMessageW(hwnd_, BM_SETCHECK, pressable_.value() ? BST_CHECKED : BST_UNCHECKED, 0);
    // The tab stop follows the selection.
    const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    const LONG_PTR want = pressable_.tab_stop() ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    if (want != style) SetWindowLongPtrW(hwnd_, GWL_STYLE, want);
    return true;
  }

 private:
  static LRESULT CALLBACK keys(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<OptionPeer*>(data);
    if (self->platform().ended()) return DefSubclassProc(hwnd, msg, wp, lp);
    switch (msg) {
      case WM_GETDLGCODE:
        // The arrow keys come here instead of moving the focus through the dialog manager.
        return DefSubclassProc(hwnd, msg, wp, lp) | DLGC_WANTARROWS;
      case WM_KEYDOWN:
        if (wp == VK_LEFT || wp == VK_RIGHT || wp == VK_UP || wp == VK_DOWN) {
          self->pressable_.user_arrow(static_cast<int>(wp));
          return 0;
        }
        break;
      case WM_SETFOCUS: {
        self->gaining_focus_ = true;
        const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
        self->gaining_focus_ = false;
        return r;
      }
      default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
  }

  bool gaining_focus_ = false;
};

class ButtonPeer : public PressablePeer<Button> {
 public:
  ButtonPeer(WindowPeer& owner, Button& button) : PressablePeer(owner, button) {
    create(L"BUTTON", BS_PUSHBUTTON | BS_NOTIFY | (button.icon().empty() ? 0 : BS_ICON));
    changed(Prop::Picture);
  }
  void rescale() override {
    ChildPeer::rescale();
    changed(Prop::Picture);
  }

 protected:
  bool draw(Prop what) override {
    if (what != Prop::Picture) return false;
    if (hwnd_) show_icon();
    return true;
  }

 private:
  void show_icon() {
    // The program's icon at the size the system gives large icons at the window's dpi: 32 pixels at
    // 100 %, 64 at 200 %.
    HICON icon = pressable_.icon().empty() ? nullptr : icon_at(pressable_.icon(), SM_CXICON);
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style = icon ? (style | BS_ICON) : (style & ~static_cast<LONG_PTR>(BS_ICON));
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
    SendMessageW(hwnd_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
};

class LabelPeer : public ChildPeer {
 public:
  LabelPeer(WindowPeer& owner, Label& label) : ChildPeer(owner, label) { create(L"STATIC", SS_LEFT | SS_NOPREFIX); }
};

// The slider is a horizontal scroll bar control.
class SliderPeer : public ChildPeer {
 public:
  SliderPeer(WindowPeer& owner, Slider& slider) : ChildPeer(owner, slider), slider_(slider) {
    create(L"SCROLLBAR", SBS_HORZ);
    changed(Prop::Value);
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

 protected:
  bool draw(Prop what) override {
    if (what != Prop::Value) return false;
    if (!hwnd_) return true;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
    si.nMin = slider_.min();
    si.nMax = slider_.max();
    si.nPage = 0;
    si.nPos = slider_.value();
    SetScrollInfo(hwnd_, SB_CTL, &si, TRUE);
    return true;
  }

 private:
  Slider& slider_;
};

class TextBoxPeer : public ChildPeer {
 public:
  TextBoxPeer(WindowPeer& owner, TextBox& box) : ChildPeer(owner, box), box_(box) {
    DWORD style = ES_AUTOVSCROLL | ES_NOHIDESEL;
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

 protected:
  // The box's text and selection; the edits the box itself reports back are not pulled meanwhile.
  bool draw(Prop what) override {
    if (!hwnd_) return true;
    if (what == Prop::Caption) {
      updating_ = true;
      SetWindowTextW(hwnd_, widen(box_.text()).c_str());
      updating_ = false;
      return true;
    }
    if (what == Prop::Selection) {
      updating_ = true;
      show_selection();
      updating_ = false;
      return true;
    }
    return false;
  }

 private:
  void show_selection() {
    const std::wstring w = window_text();
    const int start = chars_to_utf16(w, box_.sel_start());
    const int end = chars_to_utf16(w, box_.sel_start() + box_.sel_length());
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    SendMessageW(hwnd_, EM_SCROLLCARET, 0, 0);
  }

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
    if (!self->platform().ended() && without_exceptions([&] { return LRESULT{self->takes_key(msg, wp)}; })) return 0;
    return DefSubclassProc(hwnd, msg, wp, lp);
  }

  // True when the program took the key (or the character of a key it took) from the box.
  bool takes_key(UINT msg, WPARAM wp) {
    switch (msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        swallow_char_ = false;
        const bool taken = box_.user_key_down(static_cast<int>(wp), shift_state());
        if (taken) swallow_char_ = true;
        return taken;
      }
      case WM_CHAR:
      case WM_SYSCHAR:
        return std::exchange(swallow_char_, false);
      default:
        return false;
    }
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
    register_class(owner.platform());
    create(kPictureClass, 0, holder.icon().empty() ? WS_EX_CLIENTEDGE : 0);
    changed(Prop::Picture);
  }
  void rescale() override {
    ChildPeer::rescale();
    changed(Prop::Picture);
  }

 protected:
  bool draw(Prop what) override {
    if (what != Prop::Picture && what != Prop::BackColor) return false;
    if (!hwnd_) return true;
    if (what == Prop::Picture) icon_ = holder_.icon().empty() ? nullptr : icon_at(holder_.icon(), SM_CXICON);
    InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
  }

 private:
  static void register_class(Win32Platform& platform) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &PicturePeer::proc;
    wc.hInstance = platform.instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPictureClass;
    platform.register_class(wc);
  }

  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<PicturePeer*>(GetPropW(hwnd, kPeerProp));
    if (!self || self->platform().ended()) return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT:
        self->paint();
        return 0;
      case WM_MOUSEMOVE:
        return without_exceptions([&] {
          self->holder_.user_mouse_move(0, 0, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
          return LRESULT{0};
        });
      default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  void paint() {
    const PaintDc dc(hwnd_);
    RECT r;
    GetClientRect(hwnd_, &r);
    const std::uint32_t back = holder_.has_back_color() ? holder_.back_color() : 0x8000000Fu;
    FillRect(dc.get(), &r, platform().brush(Win32Platform::resolve_colour(back)));
    if (icon_) DrawIconEx(dc.get(), 0, 0, icon_, 0, 0, 0, nullptr, DI_NORMAL);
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
  bool tick(UINT_PTR id) override {
    if (id != id_) return false;
    // Ticks go on while a box is open in a handler below us; the program keeps what must not run
    // nested in it for later.
    timer_.user_tick();
    return true;
  }

 protected:
  bool draw(Prop what) override {
    if (what != Prop::Timer) return true;  // a timer shows nothing else
    if (timer_.enabled() && timer_.interval() > 0) {
      if (!SetTimer(owner().hwnd(), id_, static_cast<UINT>(timer_.interval()), nullptr))
        report("SetTimer of " + timer_.name());
    } else {
      KillTimer(owner().hwnd(), id_);
    }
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

 protected:
  bool draw(Prop) override { return true; }
};

}  // namespace

std::unique_ptr<ChildPeer> make_control_peer(WindowPeer& owner, Control& c) {
  switch (c.kind()) {
    case Kind::Frame:
      return std::make_unique<FramePeer>(owner, static_cast<Frame&>(c));
    case Kind::OptionButton:
      return std::make_unique<OptionPeer>(owner, static_cast<OptionButton&>(c));
    case Kind::Button:
      return std::make_unique<ButtonPeer>(owner, static_cast<Button&>(c));
    case Kind::Label:
      return std::make_unique<LabelPeer>(owner, static_cast<Label&>(c));
    case Kind::Slider:
      return std::make_unique<SliderPeer>(owner, static_cast<Slider&>(c));
    case Kind::TextBox:
      return std::make_unique<TextBoxPeer>(owner, static_cast<TextBox&>(c));
    case Kind::PictureHolder:
      return std::make_unique<PicturePeer>(owner, static_cast<PictureHolder&>(c));
    case Kind::Timer:
      return std::make_unique<TimerPeer>(owner, static_cast<Timer&>(c));
    case Kind::FileList:
    case Kind::Window:
      break;
  }
  return std::make_unique<NullPeer>(owner, c);
}

}  // namespace zel::platform::win32
