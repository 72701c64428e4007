// The memo window: its layout, its two ways of opening, the stamp, the keys and closing.
#include "memo/cal.h"

#include "core/clock_text.h"
#include "core/zel_vazu.h"

namespace zel {

namespace {

constexpr int kKeyReturn = 13;
constexpr int kKeyT = 84;
// How long typing must have stopped before the memo is saved: a power cut loses at most this much.
constexpr int kSaveAfterTypingMs = 3000;

}  // namespace

cal::cal(zel_vazu& main) : main_(main) {
  window.set_caption("メモ");
  window.set_style({toolkit::Window::Border::FixedToolWindow, false, false, false, "cal"});
  window.set_bounds({0, 0, 6030, 7830});
  window.add(Text1);
  window.add(Command2);
  window.add(Command3);
  window.add(Command1);
  window.add(Timer1);

  Text1.set_bounds({120, 0, 5775, 7455});
  Text1.multi_line = true;
  Text1.vertical_scroll = true;
  Text1.border = false;
  Text1.back_color = 0x8000000F;  // the button face
  Command2.set_caption("今日のバックアップ");
  Command2.set_bounds({0, 7560, 1695, 255});
  Command2.set_tooltip("メモのバックアップをzel_vazuのフォルダに取ります。");
  Command3.set_caption("Today");
  Command3.set_bounds({1800, 7560, 855, 255});
  Command3.set_tooltip("ｃｔｒｌ+T でクリップボードに日付のみ転送…");
  Command1.set_caption("閉じる");
  Command1.set_bounds({5040, 7560, 855, 255});
  Command1.set_tooltip("ｃｔｒｌ+Retrun");

  Command1.on_click = [this] { Command1_Click(); };
  Command2.on_click = [this] { Command2_Click(); };
  Command3.on_click = [this] { Command3_Click(); };
  Text1.on_key_down = [this](int key, int shift) { return Text1_KeyDown(key, shift); };
  Text1.on_change = [this] { Text1_Change(); };
  Timer1.set_interval(kSaveAfterTypingMs);
  Timer1.on_tick = [this] { Timer1_Timer(); };
  window.on_deactivate = [this] { window_Deactivate(); };
}

void cal::place() {
  const toolkit::Scale scale(main_.sys.screen_dpi());
  const platform::Size screen = main_.sys.screen_pixels();
  const PixelRect area = main_.sys.work_area();
  // left = screen width - (Wm + Wm / 8), top = screen height - (Hm + Hd + Hd / 4), in twips: the
  // right edge Wm / 8 from the screen's right edge, the bottom edge on the top edge of the dialog's
  // place. That edge is taken from the dialog's own place: where the system made the dialog taller
  // than laid out it is higher by as much, and so is this window; otherwise the dialog, topmost once
  // opened from the tray, would cover this window's buttons, or this window the dialog's caption.
  const PixelRect dialog = main_.form1.place_rect();
  const int right = screen.width - scale.pixels(window.bounds().width, 8);
  PixelRect place = corner_rect(window, scale, right, dialog.top, area);
  // In a work area too low for this window above the dialog (a laptop's screen at 125 % and more)
  // the two windows would lie on each other, the buttons of one under the other. This window then
  // stands beside the dialog, to its left, its bottom edge level with the dialog's (moved up as far
  // as the work area's top needs): every screen leaves room there at the scales Windows offers it.
  // A work area too narrow for that as well (800 x 600) has no place apart from the dialog: this
  // window stands in its top-left corner, where it reaches over the dialog's top-left corner only,
  // its caption and its labels, clear of its buttons.
  if (place.bottom > dialog.top) {
    place = corner_rect(window, scale, dialog.left, dialog.bottom, area);
    if (place.right > dialog.left) place = corner_rect(window, scale, area.left, area.top, area);
  }
  move_to(window, scale, place);
}

static std::string greeting(platform::Platform& sys) {
  return "今日は" + date_yy_mm_dd(sys.now(), sys.date_separator()) + "です";
}

void cal::open() {
  main_.reread_memo();
  window.set_caption(greeting(main_.sys));
  // In front of every window, the dialog included (topmost once opened from the tray, and the memo
  // button is on it): raised as the tray's double-click raises it, without the foreground.
  main_.sys.calls().SetWindowPos(window.handle(), platform::HWND_TOPMOST, 0, 0, 0, 0,
                                 platform::SWP_NOSIZE | platform::SWP_NOMOVE | platform::SWP_SHOWWINDOW);
  window.show();
  Text1.set_focus();
}

void cal::open_from_tray() {
  // The user's double-click on the tray icon lets the program take the foreground, so that typing
  // goes into the text: taken before showing, as for the dialog.
  main_.sys.calls().SetForegroundWindow(window.handle());
  main_.reread_memo();
  place();
  window.set_caption(greeting(main_.sys));
  main_.sys.calls().SetWindowPos(window.handle(), platform::HWND_TOPMOST, 0, 0, 0, 0,
                                 platform::SWP_NOSIZE | platform::SWP_NOMOVE | platform::SWP_SHOWWINDOW);
  main_.sys.calls().SetFocus(window.handle());
  window.show();
  Text1.set_focus();
}

void cal::Command1_Click() {
  Timer1.set_enabled(false);
  if (main_.may_save_memo()) main_.save_txt();
  window.hide();
}

void cal::Command2_Click() { main_.copy2_txt(); }

void cal::Command3_Click() { Text1.replace_selection("★" + date_yy_mm_dd_underscored(main_.sys.now())); }

bool cal::Text1_KeyDown(int key, int shift) {
  if (key == kKeyT && shift == toolkit::kCtrl) {
    main_.sys.set_clipboard_text(date_yymmdd(main_.sys.now()));
    return false;  // the box does with the key what it does anyway
  }
  if (key == kKeyReturn && shift == toolkit::kCtrl) {
    Command1_Click();
    // The box would otherwise add a line break to the text just saved and hidden.
    return true;
  }
  return false;
}

void cal::Text1_Change() {
  Timer1.set_enabled(false);
  Timer1.set_enabled(true);
}

void cal::Timer1_Timer() {
  Timer1.set_enabled(false);
  main_.autosave_txt();
}

void cal::window_Deactivate() {
  Timer1.set_enabled(false);
  main_.autosave_txt();
}

}  // namespace zel
