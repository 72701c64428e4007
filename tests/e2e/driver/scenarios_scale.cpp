// The program at a display scale: 100 %, 150 % and 200 % on screens that laptops have at those
// scales. The runner sets the prefix's dpi and virtual desktop from the scenario's layout
// (tests/e2e/layouts/scale_*.sh) before anything starts; the program finds them as a user's system
// would show them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run.h"

using namespace e2e;

namespace {

// Where the two windows stand, in pixels, worked out by hand from the placement rules with the
// windows' sizes of the layout: the dialog is 7200 x 1425 twips, the memo window 6030 x 7830, and
// 1440 twips make an inch of `dpi` pixels.
//   dialog: right = screen width - W/8, bottom = screen height - H/4, left = right - W, top = bottom - H
//   memo:   right = screen width - Wm/8, bottom = the dialog's top edge, left = right - Wm
// The system's frames and captions may need more room than the layout counts on: a window then grows
// up (and left), its right and bottom edges staying where the rule puts them. `dialog_top` is the
// top before any growth; the memo window's top follows from the dialog's real one.
struct Place {
  int dpi;
  int screen_width, screen_height;
  int dialog_left, dialog_top, dialog_right, dialog_bottom;
  int memo_left, memo_right, memo_height;
};

const Place kPlaces[] = {
    // 100 %: W 480, W/8 60, H 95, H/4 23.75 -> 24; Wm 402, Wm/8 50.25 -> 50, Hm 522.
    {96, 1366, 768, 826, 649, 1306, 744, 914, 1316, 522},
    // 150 %: W 720, W/8 90, H 142.5 -> 143, H/4 35.625 -> 36; Wm 603, Wm/8 75.375 -> 75, Hm 783.
    {144, 1920, 1080, 1110, 901, 1830, 1044, 1242, 1845, 783},
    // 200 %: W 960, W/8 120, H 190, H/4 47.5 -> 48; Wm 804, Wm/8 100.5 -> 101, Hm 1044.
    {192, 2560, 1600, 1480, 1362, 2440, 1552, 1655, 2459, 1044},
};

// Where some of the dialog's controls stand in its client area, in pixels: each edge of the layout's
// twips (a frame's option buttons counted from the frame) converted on its own.
struct ControlPlace {
  const char* name;
  RECT at96, at144, at192;
};

const ControlPlace kControls[] = {
    // 6120, 1080, 975 x 255 twips: right 7095, bottom 1335.
    {"Command1", {408, 72, 473, 89}, {612, 108, 710, 134}, {816, 144, 946, 178}},
    // 4440, 720, 1575 x 615: right 6015, bottom 1335.
    {"Frame3", {296, 48, 401, 89}, {444, 72, 602, 134}, {592, 96, 802, 178}},
    // 840, 240 in Frame3, 615 x 255: 5280, 960 to 5895, 1215.
    {"Option6", {352, 64, 393, 81}, {528, 96, 590, 122}, {704, 128, 786, 162}},
    // 240, 480, 2295 x 255: right 2535, bottom 735.
    {"Label1", {16, 32, 169, 49}, {24, 48, 254, 74}, {32, 64, 338, 98}},
};

const RECT& control_place(const ControlPlace& c, int dpi) {
  return dpi == 96 ? c.at96 : dpi == 144 ? c.at144 : c.at192;
}

// The per-monitor functions of Windows 10, looked up: the driver builds for Windows 7 as well.
template <class F>
F user32(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int metric(int index, int dpi) {
  static const auto for_dpi = user32<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
  return for_dpi ? for_dpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

NONCLIENTMETRICSW nonclient_metrics(int dpi) {
  static const auto for_dpi = user32<BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof m;
  if (!for_dpi || !for_dpi(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0, static_cast<UINT>(dpi)))
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
  return m;
}

// The width and height of a text in a font, as the system measures it.
SIZE text_size(const LOGFONTW& lf, const std::string& text) {
  SIZE s{0, 0};
  const DcHandle dc(CreateCompatibleDC(nullptr));
  const FontHandle font(CreateFontIndirectW(&lf));
  const SelectedObject selected(dc.get(), font.get());
  const std::wstring w = widen(text);
  GetTextExtentPoint32W(dc.get(), w.c_str(), static_cast<int>(w.size()), &s);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.get(), &tm);
  s.cy = tm.tmHeight;
  return s;
}

// The program's controls show their texts in "ＭＳ Ｐゴシック" at 9 points (the clock label bold).
LOGFONTW control_font(int dpi, bool bold) {
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(9, dpi, 72);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(lf.lfFaceName, L"ＭＳ Ｐゴシック", LF_FACESIZE);
  return lf;
}

enum class Shape { Label, Button, Option, Frame };

// A control's text shows whole: it fits beside what the control draws around it (a button's edges,
// an option button's circle, a frame's line) and in its height.
bool caption_fits(HWND top, const char* name, Shape shape, int dpi, bool bold = false) {
  HWND c = control(top, control_id(name));
  RECT client{};
  GetClientRect(c, &client);
  const std::string t = text(c);
  const SIZE need = text_size(control_font(dpi, bold), t);
  const int edge = metric(SM_CXEDGE, dpi);
  int room = client.right, room_y = client.bottom;
  switch (shape) {
    case Shape::Label:
      break;
    case Shape::Button:
      room -= 2 * edge;
      room_y -= 2 * edge;
      break;
    case Shape::Option:
      room -= metric(SM_CXMENUCHECK, dpi) + MulDiv(3, dpi, 96);
      break;
    case Shape::Frame:
      room -= 2 * MulDiv(8, dpi, 96);
      room_y = need.cy;
      break;  // the text sits on the line
  }
  const bool ok = need.cx <= room && need.cy <= room_y;
  if (!ok)
    note(std::string(name) + " \"" + t + "\" needs " + std::to_string(need.cx) + "x" + std::to_string(need.cy) +
         " pixels, has " + std::to_string(room) + "x" + std::to_string(room_y));
  return ok;
}

// A window's title shows whole in its caption bar beside the icon and the close box.
bool title_fits(HWND top, int dpi, bool tool_window) {
  const NONCLIENTMETRICSW m = nonclient_metrics(dpi);
  const std::string t = text(top);
  const SIZE need = text_size(tool_window ? m.lfSmCaptionFont : m.lfCaptionFont, t);
  const RECT r = rect(top);
  int room = r.right - r.left - 2 * (metric(SM_CXFRAME, dpi) + metric(SM_CXPADDEDBORDER, dpi));
  const LONG style = GetWindowLongW(top, GWL_STYLE);
  if (style & WS_SYSMENU) room -= (tool_window ? m.iSmCaptionWidth : m.iCaptionWidth) + metric(SM_CXSMICON, dpi);
  const bool ok = need.cx <= room;
  if (!ok) note("title \"" + t + "\" needs " + std::to_string(need.cx) + " pixels, has " + std::to_string(room));
  return ok;
}

// The box of the pixels in a rectangle of the screen that show a colour, in screen coordinates;
// empty when none does.
RECT box_of_colour(const RECT& area, std::uint32_t colour) {
  RECT box{area.right, area.bottom, area.left, area.top};
  const Capture c = capture_screen(area);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (!near_colour(c.pixel(x, y), colour, 20)) continue;
      box.left = std::min(box.left, area.left + x);
      box.top = std::min(box.top, area.top + y);
      box.right = std::max(box.right, area.left + x + 1);
      box.bottom = std::max(box.bottom, area.top + y + 1);
    }
  }
  return box;
}

// Waits until the windows have painted and what they show stays the same over a few looks. Each
// look follows a repaint of the windows: the desktop repaints itself after the start's wallpaper
// change, over the windows too, and on a busy machine that comes late.
void settle(std::initializer_list<HWND> windows) {
  RECT all{0, 0, 0, 0};
  for (HWND h : windows) {
    const RECT r = rect(h);
    UnionRect(&all, &all, &r);
  }
  settle_screen(all, 2, [&] {
    for (HWND h : windows)
      RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  });
}

// The dialog's controls stand where the layout puts them at a dpi, counted from its client area.
bool controls_laid_out(HWND top, int dpi) {
  bool ok = true;
  for (const ControlPlace& c : kControls) {
    RECT at = rect(control(top, control_id(c.name)));
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&at), 2);
    if (!EqualRect(&at, &control_place(c, dpi))) {
      ok = false;
      note(std::string(c.name) + " stands at " + rect_text(at) + ", laid out at " + rect_text(control_place(c, dpi)));
    }
  }
  return ok;
}

// The label's text is drawn in a font of the dpi: its ink is as wide as the text measures in the
// program's font at that dpi (twice as wide at 200 % as at 100 %).
bool text_drawn_at(HWND label, int dpi) {
  const SIZE want = text_size(control_font(dpi, false), text(label));
  const RECT ink = box_of_colour(rect(label), kBlack);
  const int seen = ink.right - ink.left, seen_high = ink.bottom - ink.top;
  // The ink is a few pixels narrower than the text's advance (the last character's right bearing)
  // and lower than the font's line, but not by much.
  const bool ok = seen <= want.cx && want.cx - seen <= std::max<LONG>(3, want.cx / 40) && seen_high <= want.cy &&
                  seen_high * 20 >= want.cy * 13;
  if (!ok)
    note("the text's ink is " + std::to_string(seen) + "x" + std::to_string(seen_high) + " pixels, the text " +
         std::to_string(want.cx) + "x" + std::to_string(want.cy));
  return ok;
}

// The display as the layout set it, as the program will see it.
bool display_as_laid_out(int dpi, const Place& want) {
  const Screen s;
  const int seen_dpi = screen_dpi();
  return check(seen_dpi == dpi && s.w == want.screen_width && s.h == want.screen_height,
               "the display is " + std::to_string(dpi) + " dpi, " + std::to_string(want.screen_width) + "x" +
                   std::to_string(want.screen_height) + " (seen " + std::to_string(seen_dpi) + " dpi, " +
                   std::to_string(s.w) + "x" + std::to_string(s.h) + ")");
}

// The layout left a memo: the start opens the memo window and asks nothing. The timed change on,
// so that the labels show their running texts; then both windows opened from the tray.
bool start_with_both_windows_open(Run& r) {
  if (!r.start() || !r.find_windows()) return false;
  check(eventually([&] { return visible(r.memo); }), "the memo window opens at the start");
  if (!r.open_dialog()) return false;
  click(r.dialog, control_id("Option1"));
  const bool counting = eventually([&] { return text(r.dlg("Label2")).rfind("壁紙チェンジまであと", 0) == 0; });
  check(counting, "the countdown runs (" + text(r.dlg("Label2")) + ")");
  tray_notify(r.pic, WM_RBUTTONDOWN);
  tray_notify(r.pic, WM_LBUTTONDBLCLK);
  return check(eventually([&] { return visible(r.memo) && topmost(r.memo) && topmost(r.dialog); }),
               "the dialog and the memo window are open on top");
}

// Each window placed by its rule. The taskbar's band is no place for the dialog: where the quarter
// of its height does not clear the work area's bottom, the dialog stands on it instead, moved up by
// no more than that.
void check_windows_placed(Run& r, int dpi, const Place& want) {
  const Screen s;
  const RECT d = rect(r.dialog), m = rect(r.memo);
  RECT work{0, 0, s.w, s.h};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int lift = std::max(0, want.dialog_bottom - static_cast<int>(work.bottom));
  note("screen " + std::to_string(s.w) + "x" + std::to_string(s.h) + " at " + std::to_string(dpi) + " dpi, work area " +
       rect_text(work) + ": dialog " + rect_text(d) + ", memo window " + rect_text(m));
  check(d.right == want.dialog_right, "the dialog's right edge is an eighth of its width from the screen's (" +
                                          std::to_string(d.right) + ", wanted " + std::to_string(want.dialog_right) +
                                          ")");
  check(d.bottom == want.dialog_bottom - lift,
        "the dialog's bottom edge is a quarter of its height from the screen's, above the taskbar (" +
            std::to_string(d.bottom) + ", wanted " + std::to_string(want.dialog_bottom - lift) + ")");
  check(d.left <= want.dialog_left && d.top <= want.dialog_top - lift && d.left >= 0 && d.top >= 0,
        "the dialog is at least its laid-out size, grown up and left only, and on the screen (left " +
            std::to_string(want.dialog_left) + ", top " + std::to_string(want.dialog_top - lift) + " before growing)");
  check(m.right == want.memo_right, "the memo window's right edge is an eighth of its width from the screen's (" +
                                        std::to_string(m.right) + ", wanted " + std::to_string(want.memo_right) + ")");
  check(m.bottom == d.top, "the memo window's bottom edge is on the dialog's top edge (" + std::to_string(m.bottom) +
                               ", dialog top " + std::to_string(d.top) + ")");
  check(m.left <= want.memo_left && m.bottom - m.top >= want.memo_height && m.top >= 0,
        "the memo window is at least its laid-out size (left " + std::to_string(want.memo_left) + ", " +
            std::to_string(want.memo_height) + " high) and on the screen");
}

// Every control inside its window where the layout puts it, every caption and title whole.
void check_controls_and_captions(Run& r, int dpi) {
  check(controls_inside(r.dialog, {"Frame1", "Option1", "Option2", "Frame2", "Option4", "Option3", "Frame3", "Option5",
                                   "Option6", "Command3", "Picture1", "Command4", "Command5", "Command2", "Command1",
                                   "HScroll1", "Label3", "Label2", "Label1"}),
        "every control of the dialog lies whole inside its client area");
  check(controls_inside(r.memo, {"Text1", "Command2", "Command3", "Command1"}),
        "every control of the memo window lies whole inside its client area");
  check(controls_laid_out(r.dialog, dpi), "the dialog's controls stand where the layout puts them at this scale");

  bool fits = true;
  for (const char* name : {"Command4", "Command5", "Command2", "Command1"})
    fits &= caption_fits(r.dialog, name, Shape::Button, dpi);
  for (const char* name : {"Option1", "Option2", "Option4", "Option3", "Option5", "Option6"})
    fits &= caption_fits(r.dialog, name, Shape::Option, dpi);
  for (const char* name : {"Frame1", "Frame2", "Frame3"}) fits &= caption_fits(r.dialog, name, Shape::Frame, dpi);
  for (const char* name : {"Label1", "Label2"}) fits &= caption_fits(r.dialog, name, Shape::Label, dpi);
  fits &= caption_fits(r.dialog, "Label3", Shape::Label, dpi, true);
  for (const char* name : {"Command2", "Command3", "Command1"}) fits &= caption_fits(r.memo, name, Shape::Button, dpi);
  check(fits, "every caption of the two windows shows whole in its control's font at this scale");
  check(title_fits(r.dialog, dpi, false) && title_fits(r.memo, dpi, true), "both windows' titles show whole");
}

// The change button shows the program's icon at the size the system gives large icons at this
// scale (32 pixels at 100 %, 48 at 150 %, 64 at 200 %), not at 32 pixels whatever the scale; the
// labels' texts in a font of the scale.
void check_drawn_at_scale(Run& r, int dpi) {
  const int big = metric(SM_CXICON, dpi);
  RECT inner = rect(r.dlg("Command3"));
  InflateRect(&inner, -3 * metric(SM_CXEDGE, dpi), -3 * metric(SM_CXEDGE, dpi));
  settle({r.dialog, r.memo});
  check(text_drawn_at(r.dlg("Label1"), dpi), "the labels' texts are drawn in a font of this scale");
  const RECT frame = box_of_colour(inner, rgb(0x18, 0x18, 0x20));
  check(std::abs(frame.right - frame.left - 30 * big / 32) <= 1 &&
            std::abs(frame.bottom - frame.top - 26 * big / 32) <= 1,
        "the change button's icon is drawn " + std::to_string(big) + " pixels large (its frame " +
            std::to_string(frame.right - frame.left) + "x" + std::to_string(frame.bottom - frame.top) + ", wanted " +
            std::to_string(30 * big / 32) + "x" + std::to_string(26 * big / 32) + ")");

  r.shot((L"scale_" + std::to_wstring(dpi) + L".bmp").c_str());
}

// The dialog moved to a monitor at 100 %: the system tells it the new dpi, and it lays its
// controls out again with fonts and icons of that scale, its bottom-right corner where it was.
// (Wine draws every frame at its one dpi, so the client area is what is checked here.)
void moved_to_96_dpi_and_back(Run& r, int dpi) {
  const RECT d = rect(r.dialog);
  SendMessageTimeoutW(r.dialog, WM_DPICHANGED, MAKEWPARAM(96, 96), 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  const RECT moved = rect(r.dialog);
  note("moved to 96 dpi: dialog " + rect_text(moved));
  check(moved.right == d.right && moved.bottom == d.bottom && moved.right - moved.left == 480,
        "moved to 96 dpi the dialog is 480 pixels wide, its bottom-right corner where it was");
  check(controls_laid_out(r.dialog, 96), "its controls stand where the layout puts them at 96 dpi");
  settle({r.dialog});
  check(text_drawn_at(r.dlg("Label1"), 96), "its labels' texts are drawn in a font of 96 dpi");
  r.shot((L"scale_" + std::to_wstring(dpi) + L"_moved_to_96.bmp").c_str());
  SendMessageTimeoutW(r.dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  const RECT back = rect(r.dialog);
  check(EqualRect(&back, &d) && controls_laid_out(r.dialog, dpi),
        "back at " + std::to_string(dpi) + " dpi it is as before (" + rect_text(back) + ")");
}

void at_scale(Run& r, int dpi) {
  const Place* want = nullptr;
  for (const Place& p : kPlaces)
    if (p.dpi == dpi) want = &p;
  if (!want || !display_as_laid_out(dpi, *want) || !start_with_both_windows_open(r)) return;
  check_windows_placed(r, dpi, *want);
  check_controls_and_captions(r, dpi);
  check_drawn_at_scale(r, dpi);
  if (dpi != 96) moved_to_96_dpi_and_back(r, dpi);
  r.quit(false);
}

// Whether the control is what the screen shows at its centre: no other window lies over it there.
bool uncovered(HWND c) {
  const RECT at = rect(c);
  const POINT centre{(at.left + at.right) / 2, (at.top + at.bottom) / 2};
  return visible(c) && WindowFromPoint(centre) == c;
}

// 125 % on a 1366 x 768 laptop screen: the work area is too low for the memo window above the
// dialog. The memo window stands beside the dialog, to its left, and opened from the dialog's memo
// button comes in front of it, its buttons uncovered, 閉じる included; the dialog's buttons too.
void memo_beside_dialog(Run& r) {
  const Screen s;
  if (!check(screen_dpi() == 120 && s.w == 1366 && s.h == 768,
             "the display is 120 dpi, 1366x768 (seen " + std::to_string(screen_dpi()) + " dpi, " + std::to_string(s.w) +
                 "x" + std::to_string(s.h) + ")") ||
      !r.start() || !r.find_windows())
    return;
  check(eventually([&] { return visible(r.memo) && topmost(r.memo); }), "the memo window opens at the start, topmost");
  // The dialog from the tray comes in front of the memo window; its memo button brings the memo
  // window in front again.
  if (!r.open_dialog()) return;
  check(eventually([&] { return topmost(r.dialog); }), "the dialog is topmost");
  click(r.dialog, control_id("Command5"));
  check(eventually([&] { return visible(r.memo) && topmost(r.memo) && focus_of(r.memo) == r.mem("Text1"); }),
        "the dialog's memo button opens the memo window, topmost, the focus in its text");

  RECT work{0, 0, s.w, s.h};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const RECT d = rect(r.dialog), m = rect(r.memo);
  note("work area " + rect_text(work) + ": dialog " + rect_text(d) + ", memo window " + rect_text(m));
  RECT both{};
  check(!IntersectRect(&both, &d, &m), "the memo window and the dialog share no pixel");
  check(m.right == d.left, "the memo window stands to the dialog's left, its right edge on the dialog's left edge");
  RECT inside{};
  check(IntersectRect(&inside, &d, &work) && EqualRect(&inside, &d) && IntersectRect(&inside, &m, &work) &&
            EqualRect(&inside, &m),
        "both windows lie whole inside the work area");
  settle({r.dialog, r.memo});
  for (const char* name : {"Command2", "Command3", "Command1"})
    check(eventually([&] { return uncovered(r.mem(name)); }),
          std::string("the screen shows the memo window's ") + name + " (" + text(r.mem(name)) + ") uncovered");
  for (const char* name : {"Command3", "Command4", "Command5", "Command2", "Command1"})
    check(eventually([&] { return uncovered(r.dlg(name)); }),
          std::string("the screen shows the dialog's ") + name + " uncovered");
  r.shot(L"memo_beside_dialog.bmp");

  click(r.memo, control_id("Command1"));
  check(eventually([&] { return !visible(r.memo); }), "閉じる closes the memo window");
  r.quit(false);
}

void scale_96(Run& r) { at_scale(r, 96); }
void scale_144(Run& r) { at_scale(r, 144); }
void scale_192(Run& r) { at_scale(r, 192); }

ScenarioRegistration reg_96(L"scale_96", scale_96);
ScenarioRegistration reg_144(L"scale_144", scale_144);
ScenarioRegistration reg_192(L"scale_192", scale_192);
ScenarioRegistration reg_beside(L"memo_beside_dialog", memo_beside_dialog);

}  // namespace
