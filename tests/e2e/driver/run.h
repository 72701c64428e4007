// What every scenario shares: the program under test, its windows, the texts it shows, and the
// table of scenarios. A scenario file registers its scenarios with a ScenarioRegistration.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "driver.h"
#include "platform/win32/control_ids.h"

namespace e2e {

using zel::platform::win32::control_id;

inline const wchar_t kMainClass[] = L"zel_vazu.zel_vazu";
inline const wchar_t kDialogClass[] = L"zel_vazu.Form1";
inline const wchar_t kMemoClass[] = L"zel_vazu.cal";

inline const std::string kFolderMade = "zelフォルダを作成しました";
inline const std::string kBackupFailed = "自動バックアップに失敗しました";
inline const std::string kSaveFailed = "環境ファイルのセーブに失敗しました";
inline const std::string kLoadFailed = "メモのロードに失敗しました\r\nバックアップファイルを確認してください";
inline const std::string kQuit = "常駐が解除されますが本当に終了しますか？";

// The primary screen's size in pixels.
struct Screen {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
};

struct Run {
  Program program;
  std::wstring out;
  std::vector<std::wstring> args;  // what follows the output folder on the command line
  HWND main = nullptr, pic = nullptr, dialog = nullptr, memo = nullptr;

  DWORD pid() const { return program.pi.dwProcessId; }
  std::wstring data(const wchar_t* name) const { return program.folder + L"\\zel\\" + name; }

  bool start() {
    if (!check(program.start(), "zel_vazu.exe starts")) return false;
    return true;
  }
  // The windows exist once the startup sequence has made them.
  bool find_windows() {
    bool ok = check(
        eventually([&] { return (main = find_window(pid(), kMainClass)) && (pic = control(main, control_id("PIC"))); }),
        "the main window and its icon holder PIC exist");
    ok &= check(eventually([&] {
                  return (dialog = find_window(pid(), kDialogClass)) && (memo = find_window(pid(), kMemoClass));
                }),
                "the dialog and the memo window exist");
    if (!ok) list_windows();
    return ok;
  }
  HWND dlg(const char* name) const { return control(dialog, control_id(name)); }
  HWND mem(const char* name) const { return control(memo, control_id(name)); }

  bool open_dialog() {
    tray_notify(pic, WM_RBUTTONDOWN);
    return check(eventually([&] { return visible(dialog); }), "a right press on the tray icon opens the dialog");
  }

  void shot(const wchar_t* name) {
    const std::wstring path = out + L"\\" + name;
    check(screenshot(path), "screenshot " + narrow(path));
  }

  // Quit through the dialog: 終了, Cancel keeps running, 終了 again, OK ends the program.
  void quit(bool try_cancel_first) {
    if (!visible(dialog)) open_dialog();
    if (try_cancel_first) {
      click(dialog, control_id("Command1"));
      expect_message_box(pid(), kQuit, true, true, IDCANCEL);
      check(program.running(), "Cancel in the quit confirmation keeps the program running");
      check(visible(dialog), "the dialog stays open after Cancel");
      check(tray_has_icon(pic), "the tray icon stays after Cancel");
    }
    click(dialog, control_id("Command1"));
    expect_message_box(pid(), kQuit, true, true, IDOK);
    const int code = program.wait_exit();
    check(code == 0, "OK in the quit confirmation ends the program (exit code " + std::to_string(code) + ")");
    check(!tray_has_icon(pic), "the tray icon is gone after the end");
  }
};

// The colour dialog "BG color" opens: the system's colour dialog, whose red, green and blue fields
// are its controls 706, 707 and 708.
struct ColourDialog {
  static constexpr int kRedField = 706, kGreenField = 707, kBlueField = 708;
  HWND box = nullptr;

  // Clicks "BG color" and waits until the dialog shows its fields.
  bool open(Run& r) {
    click(r.dialog, control_id("Command4"));
    return check(eventually([&] {
                   box = find_dialog_box(r.pid());
                   return box && GetDlgItem(box, kRedField) && GetDlgItem(box, kBlueField);
                 }),
                 "BG color opens the colour dialog");
  }
  // Types a colour's red, green and blue parts into the fields, as the user does.
  void type(std::uint32_t colour) const {
    const int parts[] = {zel::test::red_of(colour), zel::test::green_of(colour), zel::test::blue_of(colour)};
    for (int k = 0; k < 3; ++k) {
      const std::wstring value = std::to_wstring(parts[k]);
      SendMessageTimeoutW(GetDlgItem(box, kRedField + k), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()),
                          SMTO_ABORTIFHUNG, 5000, nullptr);
    }
  }
  // What the fields show, "red,green,blue".
  std::string fields() const {
    return text(GetDlgItem(box, kRedField)) + "," + text(GetDlgItem(box, kGreenField)) + "," +
           text(GetDlgItem(box, kBlueField));
  }
  // Answers with OK or Cancel and waits until the dialog has gone.
  bool answer(int button) const {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    return check(eventually([&] { return !IsWindow(box); }),
                 button == IDOK ? "OK closes the colour dialog" : "Cancel closes the colour dialog");
  }
};

// The first start's messages, answered in the order the program shows them: the data folder was
// made, (in a folder without pictures) there are no pictures, the automatic backup failed and the
// memo did not load, as neither exists yet; then the program's windows.
inline bool answer_first_start(Run& r, bool without_pictures) {
  expect_message_box(r.pid(), kFolderMade, false, false, IDOK);
  if (without_pictures)
    expect_message_box(r.pid(),
                       "画像がありません\r\nzel_vazu.exeのあるフォルダ… " + narrow(r.program.folder) +
                           " に\r\n壁紙にしたい画像を入れてください",
                       false, false, IDOK);
  expect_message_box(r.pid(), kBackupFailed, false, false, IDOK);
  expect_message_box(r.pid(), kLoadFailed, false, false, IDOK);
  return r.find_windows();
}

// The first start in a folder with pictures and without a data folder.
inline bool start_first(Run& r) { return r.start() && answer_first_start(r, false); }

// The very first start: a folder without pictures or data folder.
inline bool start_in_empty_folder(Run& r) { return r.start() && answer_first_start(r, true); }

// The wallpaper bitmap's pixel (x, y) counted from the top, waited for until it is near want.
inline bool expect_bitmap_colour(const Run& r, int x, int y, std::uint32_t want, const std::string& what,
                                 int tolerance = 40) {
  Bitmap b;
  std::uint32_t seen = 0xFFFFFFFF;
  const bool ok = eventually([&] {
    if (!b.load(r.data(L"zel_vazu.bmp")) || x >= b.width || y >= b.height) return false;
    seen = b.pixel(x, y);
    return near_colour(seen, want, tolerance);
  });
  return check(ok, what + " (pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + hex(seen) + ", wanted " +
                       hex(want) + ")");
}

inline std::string rect_text(const RECT& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%ld,%ld)-(%ld,%ld)", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right), static_cast<long>(r.bottom));
  return buf;
}

// Every named control lies whole inside its window's client area and is shown.
inline bool controls_inside(HWND top, std::initializer_list<const char*> names) {
  RECT client;
  GetClientRect(top, &client);
  MapWindowPoints(top, nullptr, reinterpret_cast<POINT*>(&client), 2);
  bool inside = true;
  for (const char* name : names) {
    HWND c = control(top, control_id(name));
    const RECT cr = rect(c);
    if (!c || !IsWindowVisible(c) || cr.left < client.left || cr.top < client.top || cr.right > client.right ||
        cr.bottom > client.bottom) {
      inside = false;
      note(std::string("not whole inside the client area: ") + name + " " + rect_text(cr) + " in " + rect_text(client));
    }
  }
  return inside;
}

// Change-now, waited for: the click is sent, so the call returns once the program has handled
// it, whether the picture loaded or not. A change that hangs or opens a box gives false.
inline bool change_now(Run& r) {
  DWORD_PTR answer = 0;
  const int id = control_id("Command3");
  return SendMessageTimeoutW(r.dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(r.dlg("Command3")), SMTO_NORMAL, 30000, &answer) != 0;
}

// The version Wine reports (the program's manifest names every version, so it is told the same):
// Windows 8 (6.2) and later span a wallpaper of several monitors, 7 tiles it.
inline bool system_spans() {
  using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto get = reinterpret_cast<GetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!get || get(&v) != 0) return false;
  return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2);
}

// A file's identity for telling whether it was written again: the program replaces the bitmap
// whole, with a new file each time.
struct Stamp {
  bool exists = false;
  FILETIME written{};
  DWORD index_high = 0, index_low = 0;
  bool operator==(const Stamp& o) const {
    return exists == o.exists && written.dwLowDateTime == o.written.dwLowDateTime &&
           written.dwHighDateTime == o.written.dwHighDateTime && index_high == o.index_high && index_low == o.index_low;
  }
};

inline Stamp stamp(const std::wstring& path) {
  Stamp s;
  const FileHandle f(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  if (!f) return s;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(f.get(), &info)) {
    s.exists = true;
    s.written = info.ftLastWriteTime;
    s.index_high = info.nFileIndexHigh;
    s.index_low = info.nFileIndexLow;
  }
  return s;
}

using Scenario = void (*)(Run&);
// Every scenario by name.
std::map<std::wstring, Scenario>& scenarios();
struct ScenarioRegistration {
  ScenarioRegistration(const wchar_t* name, Scenario s) { scenarios()[name] = s; }
};

}  // namespace e2e
