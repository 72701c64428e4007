// Scenarios of the release: the exe as unpacked from its zip (`release`, run by make dist-check),
// and the pictures of the user guide (`guide_pictures` at 100 %, `guide_pictures_200` at 200 %,
// run by make guide-pictures). Their layouts run only when named.
#include <algorithm>
#include <cstdio>

#include "run.h"

using namespace e2e;

namespace {

// A settled picture of one window (its frame included) into the output folder, as a 24-bit BMP
// that the runner turns into a PNG. The window is painted afresh first: after a wallpaper change
// Wine's desktop may have painted over parts of it.
void window_shot(Run& r, HWND h, const wchar_t* name) {
  if (h) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  settle_screen();
  const std::wstring path = r.out + L"\\" + name;
  check(h && screenshot(path, rect(h)), "picture " + narrow(path));
}

// The desktop and the taskbar drawn afresh.
void repaint_desktop() {
  RedrawWindow(GetDesktopWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  if (HWND bar = FindWindowW(L"Shell_TrayWnd", nullptr))
    RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void whole_screen_shot(Run& r, const wchar_t* name) {
  settle_screen();
  r.shot(name);
}

// The folder the layouts put pictures in, outside the program folder, for the driver to move in.
std::wstring pictures_folder(const Run& r) {
  const std::wstring& f = r.program.folder;
  return f.substr(0, f.find_last_of(L'\\')) + L"\\pictures";
}

// ---------------------------------------------------------------------------------------------

// The exe as a user gets it: unpacked from the zip into an empty folder (with the guide and the
// notices beside it). The first start says what it says in an empty folder; the user then puts a
// picture beside the exe (C:\pictures\portrait.jpg: 300x400, red over blue) and presses change-now in
// the dialog: the picture fills the screen's height, upright, with black margins left and right.
void release(Run& r) {
  if (!start_in_empty_folder(r)) return;
  check(eventually([&] { return tray_has_icon(r.pic); }), "the tray icon is there");
  check(file_exists(r.program.folder + L"\\zel"), "the data folder was made");
  check(!file_exists(r.data(L"zel_vazu.bmp")), "no wallpaper bitmap without pictures");

  const std::wstring picture = r.program.folder + L"\\portrait.jpg";
  if (!check(CopyFileW((pictures_folder(r) + L"\\portrait.jpg").c_str(), picture.c_str(), TRUE) != FALSE,
             "a picture is put beside the exe"))
    return;
  if (!r.open_dialog()) return;
  check(change_now(r), "the change-now button is handled");
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  Bitmap b;
  check(eventually([&] { return b.load(r.data(L"zel_vazu.bmp")); }), "the wallpaper bitmap is written");
  check(b.width == sw && b.height == sh && b.bpp == 24,
        "the bitmap is the screen's size (" + std::to_string(b.width) + "x" + std::to_string(b.height) + ")");
  // Fitted: the height is the screen's, the width three quarters of it, in the middle.
  const int w = sh * 3 / 4, x0 = (sw - w) / 2;
  expect_bitmap_colour(r, sw / 2, sh / 4, kRed, "the picture's upper half, red, at the top");
  expect_bitmap_colour(r, sw / 2, sh * 3 / 4, kBlue, "its lower half, blue, at the bottom");
  expect_bitmap_colour(r, x0 + 8, sh / 2 - 8, kRed, "the picture reaches its fitted left edge");
  expect_bitmap_colour(r, x0 + w - 8, sh / 2 + 8, kBlue, "and its fitted right edge");
  if (x0 > 16) {
    expect_bitmap_colour(r, x0 / 2, sh / 2, kBlack, "a black margin at the left");
    expect_bitmap_colour(r, sw - x0 / 2, sh / 2, kBlack, "a black margin at the right");
  }
  check(read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"TileWallpaper") == "0",
        "registry TileWallpaper is \"0\"");
  check(read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"Wallpaper") ==
            narrow(r.program.folder) + "\\zel\\zel_vazu.bmp",
        "the wallpaper is the program's bitmap");
  r.quit(false);
  check(read_file(r.data(L"zel_vazu.dat")).size() == 40, "the settings file is written, 40 bytes");
  check(file_exists(r.data(L"zeltxt.dat")), "the memo file is written");
}

// The first start, its first message box pictured; the dialog opened.
bool start_with_the_first_message(Run& r) {
  if (!r.start()) return false;
  HWND box = nullptr;
  if (check(eventually([&] { return (box = find_message_box(r.pid())) != nullptr; }), "the first message box"))
    window_shot(r, box, L"first_start.bmp");
  if (!answer_first_start(r, false)) return false;
  check(eventually([&] { return file_exists(r.data(L"zel_vazu.bmp")); }), "the start changed the wallpaper");
  return r.open_dialog();
}

void choose_the_margin_colour(Run& r) {
  // A margin colour, chosen in the colour dialog: a deep blue-green.
  const std::uint32_t blue_green = rgb(40, 84, 96);
  if (ColourDialog colours; colours.open(r)) {
    colours.type(blue_green);
    window_shot(r, colours.box, L"colour_dialog.bmp");
    colours.answer(IDOK);
  }
  check(change_now(r), "change-now");
  const int sh = GetSystemMetrics(SM_CYSCREEN);
  expect_bitmap_colour(r, 4, sh / 2, blue_green, "the margin has the chosen colour");
}

void timed_change_every_30_minutes(Run& r) {
  // The timed change on, every 30 minutes.
  click(r.dialog, control_id("Option1"));
  scroll_to(r.dialog, control_id("HScroll1"), 30);
  check(eventually([&] { return text(r.dlg("Label2")) == "壁紙チェンジまであと30分"; }),
        "the countdown shows 30 minutes (" + text(r.dlg("Label2")) + ")");
}

bool dialog_picture(Run& r) {
  // Opened again for its picture: Wine's desktop paints the new wallpaper over the open dialog, and
  // at 200 % a repaint asked from here does not bring back its frame and background.
  click(r.dialog, control_id("Command2"));
  check(eventually([&] { return !visible(r.dialog); }), "閉じる hides the dialog");
  if (!r.open_dialog()) return false;
  window_shot(r, r.dialog, L"dialog.bmp");
  // Where each control stands in the dialog's picture, for the guide's numbered marks.
  const RECT frame = rect(r.dialog);
  for (const char* name : {"Label3", "Label1", "Label2", "HScroll1", "Frame1", "Frame2", "Frame3", "Picture1",
                           "Command4", "Command5", "Command3", "Command2", "Command1"}) {
    const RECT c = rect(r.dlg(name));
    note(std::string("mark ") + name + " " + std::to_string(c.left - frame.left) + " " +
         std::to_string(c.top - frame.top) + " " + std::to_string(c.right - frame.left) + " " +
         std::to_string(c.bottom - frame.top));
  }
  return true;
}

void desktop_pictures(Run& r) {
  // The desktop: the fitted picture with its margins, the tray icon in the taskbar.
  click(r.dialog, control_id("Command2"));
  check(eventually([&] { return !visible(r.dialog); }), "閉じる hides the dialog");
  // The desktop paints the new wallpaper over its taskbar until the taskbar is drawn again, and may
  // keep the hidden dialog's picture until it is drawn again itself.
  repaint_desktop();
  if (HWND bar = FindWindowW(L"Shell_TrayWnd", nullptr)) {
    whole_screen_shot(r, L"desktop.bmp");
    RECT tray = rect(bar);
    tray.left = std::max(tray.left, tray.right - (tray.bottom - tray.top) * 4);
    check(screenshot(r.out + L"\\tray.bmp", tray), "picture of the tray");
  } else {
    whole_screen_shot(r, L"desktop.bmp");
  }
}

bool desktop_picture_without_fit(Run& r) {
  // The same picture with Just fit off: at its own size in the middle, cut where the screen ends.
  if (!r.open_dialog()) return false;
  click(r.dialog, control_id("Option6"));
  check(eventually([&] { return SendMessageW(r.dlg("Option6"), BM_GETCHECK, 0, 0) == BST_CHECKED; }), "fit off");
  const Stamp fitted = stamp(r.data(L"zel_vazu.bmp"));
  check(change_now(r), "change-now with fit off");
  check(eventually([&] { return !(stamp(r.data(L"zel_vazu.bmp")) == fitted); }), "the bitmap written again");
  click(r.dialog, control_id("Command2"));
  check(eventually([&] { return !visible(r.dialog); }), "閉じる hides the dialog");
  repaint_desktop();
  whole_screen_shot(r, L"desktop_nofit.bmp");
  return true;
}

void memo_picture(Run& r) {
  // The memo window, opened from the tray, with a few lines and a date stamp.
  tray_notify(r.pic, WM_LBUTTONDBLCLK);
  if (check(eventually([&] { return visible(r.memo); }), "a left double-click opens the memo window")) {
    HWND text1 = r.mem("Text1");
    const std::wstring memo = widen("買い物: 牛乳、パン\r\n木曜 15時 歯医者\r\n\r\n壁紙用の写真を整理する ");
    SendMessageTimeoutW(text1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(memo.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
    const int end = static_cast<int>(memo.size());
    SendMessageTimeoutW(text1, EM_SETSEL, end, end, SMTO_ABORTIFHUNG, 5000, nullptr);
    click(r.memo, control_id("Command3"));
    check(eventually([&] { return text(text1).find("★") != std::string::npos; }), "Today adds the date stamp");
    window_shot(r, r.memo, L"memo.bmp");
    click(r.memo, control_id("Command1"));
    check(eventually([&] { return !visible(r.memo); }), "閉じる hides the memo window");
  }
}

void quit_picture(Run& r) {
  // The question before quitting.
  if (!r.open_dialog()) return;
  click(r.dialog, control_id("Command1"));
  HWND box = nullptr;
  if (check(eventually([&] { return (box = find_message_box(r.pid())) != nullptr; }), "the quit confirmation"))
    window_shot(r, box, L"quit.bmp");
  expect_message_box(r.pid(), kQuit, true, true, IDOK);
  check(r.program.wait_exit() == 0, "the program ends");
}

// The pictures of the user guide, at the display scale the layout set. The program folder holds
// one portrait picture; the margin colour is chosen in the colour dialog; the timed change is on.
void guide_pictures(Run& r) {
  // The driver sees the screen in pixels, as the program does.
  SetProcessDPIAware();
  if (!start_with_the_first_message(r)) return;
  choose_the_margin_colour(r);
  timed_change_every_30_minutes(r);
  if (!dialog_picture(r)) return;
  desktop_pictures(r);
  if (!desktop_picture_without_fit(r)) return;
  memo_picture(r);
  quit_picture(r);
}

// The guide's desk of two monitors: the bitmap the program wrote for it, kept for the guide to show
// what each monitor shows of it.
void guide_monitors(Run& r) {
  SetProcessDPIAware();
  eventually([] { return GetSystemMetrics(SM_CMONITORS) == 2; }, 20000);
  if (!check(GetSystemMetrics(SM_CMONITORS) == 2, "Windows sees two monitors")) return;
  if (!start_first(r)) return;
  const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  Bitmap b;
  check(eventually([&] { return b.load(r.data(L"zel_vazu.bmp")) && b.width == w && b.height == h; }, 30000),
        "the bitmap covers the desk");
  note("desk " + std::to_string(GetSystemMetrics(SM_XVIRTUALSCREEN)) + " " +
       std::to_string(GetSystemMetrics(SM_YVIRTUALSCREEN)) + " " + std::to_string(w) + " " + std::to_string(h));
  check(CopyFileW(r.data(L"zel_vazu.bmp").c_str(), (r.out + L"\\desk_bitmap.bmp").c_str(), FALSE) != FALSE,
        "the bitmap kept");
  // How the system shows it, for the guide's picture of the desk: "22" spanned, "0" tiled.
  note("WallpaperStyle " + read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"WallpaperStyle"));
  r.quit(false);
}

ScenarioRegistration r1(L"release", release);
ScenarioRegistration r2(L"guide_pictures", guide_pictures);
ScenarioRegistration r3(L"guide_pictures_200", guide_pictures);
ScenarioRegistration r4(L"guide_monitors", guide_monitors);

}  // namespace
