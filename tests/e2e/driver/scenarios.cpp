// The end-to-end scenarios. Usage, under Wine in the program's prefix and desktop:
//   e2e_driver.exe SCENARIO PROGRAM_FOLDER OUTPUT_FOLDER
// The runner (tests/e2e/run) lays out the program folder with its pictures first; the driver starts
// zel_vazu.exe there, plays the user and the shell, and checks what the program does.
#include <cstdio>
#include <map>

#include "run.h"

#include <shellapi.h>

using namespace e2e;

namespace {

// ---------------------------------------------------------------------------------------------

// First start in a folder without pictures or data folder: the four messages, in order.
void first_start(Run& r) {
  if (!start_in_empty_folder(r)) return;
  check(eventually([&] { return tray_has_icon(r.pic); }), "the tray icon is there");
  check(!visible(r.main), "the main window stays hidden");
  check(!visible(r.dialog) && !visible(r.memo), "the dialog and the memo window stay hidden");
  check(file_exists(r.program.folder + L"\\zel"), "the data folder was made");
  check(!file_exists(r.data(L"zel_vazu.bmp")), "no wallpaper bitmap without pictures");
  r.quit(false);
  const auto dat = read_file(r.data(L"zel_vazu.dat"));
  check(dat.size() == 40, "the settings file is written at the end, 40 bytes (" + std::to_string(dat.size()) + ")");
  check(file_exists(r.data(L"zeltxt.dat")), "the memo file is written at the end");
}

// Pictures a_red.bmp 160x120, b_green.jpg 200x100, c_blue.gif 100x200 and a text file, on the
// prefix's 1024 x 768 screen.

// The margin bands above and below a 2:1 picture fitted to the screen's width.
int band(const Screen& s) { return (s.h - s.w / 2) / 2; }

// The start changes the wallpaper once; the order starts after position 0, at b_green.jpg.
// Fitted: 200x100 on the screen's width, black bands above and below.
void check_start_change(Run& r, const Screen& s) {
  Bitmap b;
  check(eventually([&] { return b.load(r.data(L"zel_vazu.bmp")); }), "the wallpaper bitmap is written");
  check(b.width == s.w && b.height == s.h && b.bpp == 24,
        "the bitmap is the screen's size (" + std::to_string(b.width) + "x" + std::to_string(b.height) + ")");
  expect_bitmap_colour(r, s.w / 2, s.h / 2, kGreen, "the first start shows the second picture by name, b_green.jpg");
  expect_bitmap_colour(r, 2, s.h / 2, kGreen, "fitted to the screen's width");
  if (band(s) > 8) {
    expect_bitmap_colour(r, s.w / 2, band(s) / 2, kBlack, "a margin band in black above");
    expect_bitmap_colour(r, s.w / 2, s.h - band(s) / 2, kBlack, "a margin band in black below");
  }
  const std::string bmp_path = narrow(r.program.folder) + "\\zel\\zel_vazu.bmp";
  check(read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"TileWallpaper") == "0",
        "registry TileWallpaper is \"0\"");
  const std::string wallpaper = read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"Wallpaper");
  check(wallpaper == bmp_path, "registry Wallpaper is the bitmap (" + wallpaper + ")");
}

// The dialog at the screen's bottom-right, on top, "終了" focused. The prefix's desktop is
// 1024 x 768 at 96 dpi: the rule puts the dialog's bottom-right corner an eighth of its 7200 twips
// (60 pixels) from the screen's right edge and a quarter of its 1425 twips (23.75, 24 pixels) from
// its bottom, at (964, 744); laid out 480 x 95 pixels, its top-left corner is at (484, 649) unless
// the system's frames made it larger.
void check_dialog_placed(Run& r, const Screen& s) {
  const int dpi = screen_dpi();
  check(dpi == 96 && s.w == 1024 && s.h == 768, "the display is 1024x768 at 96 dpi (" + std::to_string(dpi) + " dpi)");
  const RECT d = rect(r.dialog);
  check(d.right == 964 && d.bottom == 744, "the dialog's bottom-right corner is where the placement rule puts it (" +
                                               std::to_string(d.right) + "," + std::to_string(d.bottom) + ")");
  check(d.left <= 484 && d.top <= 649 && d.left >= 0 && d.top >= 0,
        "the dialog lies on the screen, at or above and left of the rule's top-left corner");
  check(eventually([&] { return topmost(r.dialog); }), "the dialog is topmost");
  check(eventually([&] { return focus_of(r.dialog) == r.dlg("Command1"); }), "the focus is on 終了");
}

// The dialog's captions and first choices, every control inside it.
void check_dialog_contents(Run& r) {
  check(text(r.dialog) == "ルポタ設定ダイアログ\u3000by Tomo Kasuga", "the dialog's caption (" + text(r.dialog) + ")");
  check(text(r.dlg("Command1")) == "終了" && text(r.dlg("Command2")) == "閉じる" && text(r.dlg("Command5")) == "メモ",
        "the buttons' captions");
  check(text(r.dlg("Label1")) == "壁紙はチェンジしません", "Label1 (" + text(r.dlg("Label1")) + ")");
  check(text(r.dlg("Label3")) == "時間 --:--", "Label3 (" + text(r.dlg("Label3")) + ")");
  check(!checked(r.dlg("Option1")) && checked(r.dlg("Option2")), "timed change off");
  check(!checked(r.dlg("Option4")) && checked(r.dlg("Option3")), "random change off");
  check(checked(r.dlg("Option5")) && !checked(r.dlg("Option6")), "fit to screen on");
  check(controls_inside(r.dialog, {"Command1", "Command2", "Command3", "Command4", "Command5", "Frame1", "Frame2",
                                   "Frame3", "Option6", "HScroll1", "Label1", "Label2", "Label3", "Picture1"}),
        "every control lies whole inside the dialog");
  r.shot(L"dialog.bmp");
}

// Change now: the next picture, c_blue.gif 100x200, fitted to the height, bands left and right;
// once more, back to the first, a_red.bmp 160x120, which fits the screen 4:3 exactly.
void change_now_in_order(Run& r, const Screen& s) {
  click(r.dialog, control_id("Command3"));
  expect_bitmap_colour(r, s.w / 2, s.h / 2, kBlue, "change-now shows the next picture, c_blue.gif");
  expect_bitmap_colour(r, 4, s.h / 2, kBlack, "fitted to the height with a black band at the left");
  click(r.dialog, control_id("Command3"));
  expect_bitmap_colour(r, s.w / 2, s.h / 2, kRed, "the order wraps to the first picture, a_red.bmp");
}

// The margin colour: Cancel in the colour dialog changes nothing; a colour chosen there shows in
// the swatch and in the margins from the next change on.
void choose_margin_colour(Run& r, const Screen& s) {
  const std::uint32_t swatch_before = settled_colour_at(r.dlg("Picture1"));
  const std::uint32_t chosen = rgb(255, 0, 128);
  if (ColourDialog colours; colours.open(r)) {
    colours.answer(IDCANCEL);
    const std::uint32_t swatch_after = settled_colour_at(r.dlg("Picture1"));
    check(swatch_after == swatch_before,
          "Cancel leaves the swatch as it was (" + hex(swatch_after) + ", before " + hex(swatch_before) + ")");
  }
  if (ColourDialog colours; colours.open(r)) {
    // Red 255, green 0, blue 128 through the dialog's own fields.
    colours.type(chosen);
    colours.answer(IDOK);
    check(eventually([&] { return near_colour(settled_colour_at(r.dlg("Picture1")), chosen, 8); }),
          "the swatch shows the chosen colour (" + hex(screen_colour_at(r.dlg("Picture1"))) + ")");
    // The next change, b_green.jpg again, has its bands in the new colour.
    click(r.dialog, control_id("Command3"));
    expect_bitmap_colour(r, s.w / 2, s.h / 2, kGreen, "change-now after the colour choice shows b_green.jpg");
    if (band(s) > 8) expect_bitmap_colour(r, s.w / 2, band(s) / 2, chosen, "its margin bands have the chosen colour");
  }
}

// The slider sets the interval; the timed change switched on counts down and shows the clock, and
// switched off again.
void slider_and_timed_change(Run& r) {
  scroll_to(r.dialog, control_id("HScroll1"), 5);
  check(eventually([&] { return text(r.dlg("Label1")) == "5分間隔でチェンジします"; }),
        "moving the slider sets the interval (" + text(r.dlg("Label1")) + ")");
  check(text(r.dlg("Label2")) == "壁紙チェンジしません",
        "while off the countdown says no change (" + text(r.dlg("Label2")) + ")");
  check(eventually([&] { return focus_of(r.dialog) == r.dlg("Command2"); }), "the focus moves to 閉じる");
  click(r.dialog, control_id("Option1"));
  check(eventually([&] { return checked(r.dlg("Option1")) && !checked(r.dlg("Option2")); }),
        "timed change switched on");
  check(eventually([&] {
          const std::string t = text(r.dlg("Label2"));
          return t == "壁紙チェンジまであと5分" || t == "壁紙チェンジまであと4分";
        }),
        "the countdown runs (" + text(r.dlg("Label2")) + ")");
  check(
      eventually([&] { return text(r.dlg("Label3")).rfind("時間 ", 0) == 0 && text(r.dlg("Label3")) != "時間 --:--"; }),
      "the clock shows the time (" + text(r.dlg("Label3")) + ")");
  click(r.dialog, control_id("Option2"));
  check(eventually(
            [&] { return text(r.dlg("Label2")) == "壁紙はチェンジしません" && text(r.dlg("Label3")) == "時間 --:--"; }),
        "timed change switched off");
}

// 閉じる only hides; tray messages other than the right press and the left double-click do
// nothing. The right press posted after them shows that they have been handled.
void tray_messages_that_do_nothing(Run& r) {
  click(r.dialog, control_id("Command2"));
  check(eventually([&] { return !visible(r.dialog); }), "閉じる hides the dialog");
  for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_RBUTTONDBLCLK}) tray_notify(r.pic, m);
  tray_notify(r.pic, WM_RBUTTONDOWN);
  check(eventually([&] { return visible(r.dialog); }), "the dialog opens again");
  check(!visible(r.memo) && !find_message_box(r.pid()),
        "moves, clicks, releases and the right double-click do nothing");
  check(!checked(r.dlg("Option1")) && text(r.dlg("Label1")) == "5分間隔でチェンジします",
        "reopening shows the same choices");
}

// A left double-click opens the memo window with today's date in its caption. Typing, then the
// date stamp at the caret; closing saves the text as one record in code page 932.
void memo_typed_stamped_and_saved(Run& r) {
  tray_notify(r.pic, WM_LBUTTONDBLCLK);
  check(eventually([&] { return visible(r.memo); }), "a left double-click opens the memo window");
  check(text(r.memo).rfind("今日は", 0) == 0, "the memo caption greets with the date (" + text(r.memo) + ")");
  check(topmost(r.memo), "the memo window opened from the tray is topmost");
  r.shot(L"memo.bmp");
  const std::string typed = "一行目, カンマ\r\n\r\n三行目 ";
  HWND text1 = r.mem("Text1");
  SendMessageTimeoutW(text1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(widen(typed).c_str()), SMTO_ABORTIFHUNG, 5000,
                      nullptr);
  const int end = static_cast<int>(widen(typed).size());
  SendMessageTimeoutW(text1, EM_SETSEL, end, end, SMTO_ABORTIFHUNG, 5000, nullptr);
  click(r.memo, control_id("Command3"));
  std::string stamped;
  check(eventually([&] { return (stamped = text(text1)).size() > typed.size(); }), "Today adds the date stamp");
  SYSTEMTIME today;
  GetLocalTime(&today);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d_%02d_%02d", today.wYear % 100, today.wMonth, today.wDay);
  check(stamped == typed + "★" + stamp, "the stamp is ★yy_mm_dd at the caret (" + stamped + ")");
  click(r.memo, control_id("Command1"));
  check(eventually([&] { return !visible(r.memo); }), "閉じる hides the memo window");
  std::string want = "\"";
  {
    const std::wstring w = widen(stamped);
    char buf[256] = {};
    const int n = WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), buf, sizeof buf, nullptr, nullptr);
    want += std::string(buf, static_cast<std::size_t>(n)) + "\"\r\n";
  }
  const auto memo_file = read_file(r.data(L"zeltxt.dat"));
  check(std::string(memo_file.begin(), memo_file.end()) == want, "the memo file holds the text in code page 932");
}

// The settings file the end writes: position 1, interval 5, timed off, random off, fit on.
void check_settings_at_the_end(Run& r) {
  const auto dat = read_file(r.data(L"zel_vazu.dat"));
  if (!check(dat.size() == 40, "the settings file has 40 bytes")) return;
  auto field = [&](int k) {
    return static_cast<int>(dat[k * 4] | (dat[k * 4 + 1] << 8) | (dat[k * 4 + 2] << 16) | (dat[k * 4 + 3] << 24));
  };
  check(field(0) == 1 && field(2) == 5 && field(3) == 0 && field(4) == 5 && field(8) == 1 && field(9) == 0,
        "the settings file holds position 1, interval 5, timed off, random off, fit on");
}

void pictures(Run& r) {
  if (!start_first(r)) return;
  const Screen s;
  note("screen " + std::to_string(s.w) + "x" + std::to_string(s.h));
  check_start_change(r, s);
  if (!r.open_dialog()) return;
  check_dialog_placed(r, s);
  check_dialog_contents(r);
  change_now_in_order(r, s);
  choose_margin_colour(r, s);
  slider_and_timed_change(r);
  tray_messages_that_do_nothing(r);
  memo_typed_stamped_and_saved(r);
  r.quit(true);
  check_settings_at_the_end(r);
}

// A second start while the program runs ends at once, without a tray icon or a message.
void second_instance(Run& r) {
  if (!start_first(r)) return;
  check(eventually([&] { return tray_has_icon(r.pic); }), "the first instance has its tray icon");

  Program second;
  second.folder = r.program.folder;
  if (check(second.start(), "a second instance starts")) {
    const int code = second.wait_exit();
    check(code == 0, "the second instance ends by itself (exit code " + std::to_string(code) + ")");
    check(!find_window(second.pi.dwProcessId, kMainClass), "the second instance made no main window");
    second.close_handles();
  }
  check(find_windows(kMainClass).size() == 1, "one main window in all");
  check(r.program.running() && !find_message_box(r.pid()), "the first instance runs on untouched");
  check(!visible(r.dialog), "no dialog opened");

  // The shell restarted without our icon: its "TaskbarCreated" broadcast brings the icon back.
  NOTIFYICONDATAW nid{};
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = r.pic;
  nid.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &nid);
  check(!tray_has_icon(r.pic), "the shell has lost the icon");
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  PostMessageW(r.main, taskbar_created, 0, 0);
  check(eventually([&] { return tray_has_icon(r.pic); }), "TaskbarCreated adds the icon again");
  // The broadcast comes too while the shell still holds the icon (after a change of scale): the
  // shell refuses the add as a duplicate, and the icon, brought up to date, stays and works.
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(r.main, taskbar_created, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
  check(tray_has_icon(r.pic), "TaskbarCreated while the icon is there leaves it there");
  r.open_dialog();
  r.quit(false);
}

// The session ends (sign-out) while the start's no-pictures message is open, before the memo was
// loaded: the program ends without touching the memo file or its backup.
void session_end(Run& r) {
  const auto memo = read_file(r.data(L"zeltxt.dat"));
  const auto backup = read_file(r.data(L"zeltxt_backup.txt"));
  check(memo.size() > 4 && backup.size() > 4, "a memo file and a backup with text");
  if (!r.start()) return;
  const std::string no_pictures = "画像がありません\r\nzel_vazu.exeのあるフォルダ… " + narrow(r.program.folder) +
                                  " に\r\n壁紙にしたい画像を入れてください";
  HWND box = nullptr;
  check(eventually([&] { return (box = find_message_box(r.pid())) && read_message_box(box).text == no_pictures; }),
        "the no-pictures message is open");
  HWND main = find_window(r.pid(), kMainClass);
  HWND pic = control(main, control_id("PIC"));
  check(end_session(r.pid()), "the program agrees to the end of the session");
  const int code = r.program.wait_exit();
  check(code == 0, "the end of the session ends the program (exit code " + std::to_string(code) + ")");
  check(read_file(r.data(L"zeltxt.dat")) == memo, "the memo file is as it was");
  check(read_file(r.data(L"zeltxt_backup.txt")) == backup, "the backup is as it was");
  check(read_file(r.data(L"zel_vazu.dat")).size() == 40, "the settings file was written on the way out");
  check(!tray_has_icon(pic), "the tray icon is gone");
}

// Pictures that do not load leave the program running: a_red.bmp, b_broken.jpg (cut short),
// c_fake.gif (text). The start takes b_broken.jpg, change-now c_fake.gif, then a_red.bmp.
void broken_picture(Run& r) {
  if (!start_first(r)) return;
  check(r.program.running(), "the program runs after a broken picture at the start");
  if (!r.open_dialog()) return;
  click(r.dialog, control_id("Command3"));
  click(r.dialog, control_id("Command3"));
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  expect_bitmap_colour(r, sw / 2, sh / 2, kRed, "past the file that is no picture, the next good one is shown");
  check(r.program.running() && !find_message_box(r.pid()), "the program runs on without a message");

  // Another program holds the settings file open without letting it be replaced: the change tries
  // again for a while, then says the save failed, and the file keeps what it held.
  std::vector<std::uint8_t> dat_before;
  eventually([&] { return (dat_before = read_file(r.data(L"zel_vazu.dat"))).size() == 40; });
  FileHandle held(CreateFileW(r.data(L"zel_vazu.dat").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (check(bool(held), "the settings file is held open by another program")) {
    // Past the two broken files, which end their changes quietly, to a_red.bmp again.
    for (int k = 0; k < 3; ++k) click(r.dialog, control_id("Command3"));
    expect_message_box(r.pid(), kSaveFailed, false, false, IDOK);
    held.reset();
    check(dat_before.size() == 40 && read_file(r.data(L"zel_vazu.dat")) == dat_before,
          "the settings file is as it was");
    check(!file_exists(r.data(L"zel_vazu.dat.zel_new")), "no temporary file is left beside it");
  }

  // The session ends: the program shuts down as on quitting, without asking.
  DeleteFileW(r.data(L"zel_vazu.dat").c_str());
  check(end_session(r.pid()), "the program agrees to the end of the session");
  const int code = r.program.wait_exit();
  check(code == 0, "the end of the session ends the program (exit code " + std::to_string(code) + ")");
  check(!tray_has_icon(r.pic), "the tray icon is gone");
  check(read_file(r.data(L"zel_vazu.dat")).size() == 40, "the settings file was written on the way out");
}

// For `make run` without a display: answers the first start's messages, waits until the desktop shows the
// wallpaper, lets the runner take its screenshot (OUTPUT\ready, then OUTPUT\shot), and quits
// through the dialog.
void demo(Run& r) {
  const std::wstring bmp = r.data(L"zel_vazu.bmp");
  // The runner starts each demo without the data folder: the first start's three messages.
  if (!start_first(r)) return;
  Bitmap b;
  if (b.load(bmp)) {
    const int x = b.width / 2, y = b.height / 2;
    const std::uint32_t want = b.pixel(x, y);
    check(eventually([&] { return near_colour(screen_colour(x, y), want, 16); }), "the desktop shows the wallpaper");
  }
  FileHandle(CreateFileW((r.out + L"\\ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  check(eventually([&] { return file_exists(r.out + L"\\shot"); }, 60000), "the screenshot was taken");
  r.quit(false);
}

ScenarioRegistration r1(L"first_start", first_start);
ScenarioRegistration r2(L"pictures", pictures);
ScenarioRegistration r3(L"second_instance", second_instance);
ScenarioRegistration r4(L"broken_picture", broken_picture);
ScenarioRegistration r5(L"demo", demo);
ScenarioRegistration r6(L"session_end", session_end);

}  // namespace

namespace e2e {
std::map<std::wstring, Scenario>& scenarios() {
  static std::map<std::wstring, Scenario> all;
  return all;
}
}  // namespace e2e

int wmain(int argc, wchar_t** argv) {
  // The driver measures the program's windows in the screen's own pixels at every scale, per-monitor
  // aware as the program is: a driver unaware of the scale would be shown coordinates scaled to 96 dpi.
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto set = reinterpret_cast<SetContext>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")))) {
    set(reinterpret_cast<HANDLE>(-4) /* DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 */);
  } else {
    SetProcessDPIAware();
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: e2e_driver SCENARIO PROGRAM_FOLDER OUTPUT_FOLDER [ARGUMENT...]\n");
    return 2;
  }
  if (std::wstring(argv[1]) == L"list") {
    list_windows();
    return 0;
  }
  auto it = scenarios().find(argv[1]);
  if (it == scenarios().end()) {
    std::fprintf(stderr, "unknown scenario\n");
    return 2;
  }
  Run r;
  r.program.folder = argv[2];
  r.out = argv[3];
  for (int k = 4; k < argc; ++k) r.args.push_back(argv[k]);
  it->second(r);
  // A program left running by a failed check is ended by the runner with the prefix's wineserver.
  r.program.close_handles();
  std::printf("# %d failed\n", failures());
  return failures() == 0 ? 0 : 1;
}
