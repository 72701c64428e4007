// Helpers of the end-to-end driver: the program's process, its windows and controls, message
// boxes, the tray, the wallpaper bitmap, the registry, screenshots, and checks that poll.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_text.h"
#include "support/bmp_file.h"

namespace e2e {

// The backend's owners of handles and its scoped do/undo pairs.
using zel::platform::win32::BitmapHandle;
using zel::platform::win32::DcHandle;
using zel::platform::win32::FileHandle;
using zel::platform::win32::FindHandle;
using zel::platform::win32::FontHandle;
using zel::platform::win32::GlobalMemory;
using zel::platform::win32::KernelHandle;
using zel::platform::win32::KeyHandle;
using zel::platform::win32::LockedMemory;
using zel::platform::win32::OpenedClipboard;
using zel::platform::win32::SelectedObject;
using zel::platform::win32::WindowDc;

// Results: every check prints one line; the driver's exit code says whether any failed.
bool check(bool ok, const std::string& what);
int failures();
void note(const std::string& what);

// UTF-8 and UTF-16, converted as the program converts them.
using zel::platform::win32::narrow;
using zel::platform::win32::widen;

// Colours are 0x00BBGGRR, as the program holds them (support/colours.h).
using zel::test::kBlack;
using zel::test::kBlue;
using zel::test::kGreen;
using zel::test::kRed;
using zel::test::rgb;

// Polls until f() holds; false when it never did within the bound (a stuck program, not a timing).
bool eventually(const std::function<bool()>& f, int bound_ms = 30000);

struct Program {
  std::wstring folder;  // the program folder, a Windows path
  PROCESS_INFORMATION pi{};
  bool start();
  bool running() const;
  // Waits for the end; the exit code, or -1 when it did not end.
  int wait_exit(int bound_ms = 20000);
  void close_handles();
};

// Top-level windows of one process by class.
HWND find_window(DWORD pid, const wchar_t* cls);
std::vector<HWND> find_windows(const wchar_t* cls);
HWND control(HWND parent, int id);
// Prints every top-level window (class, process, caption) to explain a failed search.
void list_windows();
std::string text(HWND h);
bool visible(HWND h);
bool checked(HWND h);
bool topmost(HWND h);
HWND focus_of(HWND top);
RECT rect(HWND h);

// Posts a click the way the control reports it: WM_COMMAND/BN_CLICKED to its parent. Posted, so a
// handler that opens a modal box does not hold the driver.
void click(HWND parent, int id);
// Real keys through the system's input queue: modifiers down, the key down and up, modifiers up.
// The program sees the modifiers through its own keyboard state, as with a user's keys.
bool press(std::initializer_list<WORD> modifiers, WORD key);
// The slider let go at a value.
void scroll_to(HWND parent, int id, int value);
// The session ends as Windows ends it at sign-out: WM_QUERYENDSESSION sent to each top-level window
// of the process, then WM_ENDSESSION(TRUE) to each. True when every window agreed to the end.
bool end_session(DWORD pid);
// The shell's tray notification: the callback message 0x200 with the mouse message in lParam.
void tray_notify(HWND pic, UINT mouse_message);
// Whether the shell holds an icon for (window, id).
bool tray_has_icon(HWND pic, UINT id = 1);

struct MessageBoxSeen {
  HWND hwnd = nullptr;
  std::string caption, text;
  bool ok = false, cancel = false, icon = false;
};
// The visible message box of a process, when one is open.
HWND find_message_box(DWORD pid);
// Any other visible dialog of a process (the colour dialog).
HWND find_dialog_box(DWORD pid);
MessageBoxSeen read_message_box(HWND box);
// Waits for a message box, checks it, answers it with IDOK or IDCANCEL and waits until it is gone.
bool expect_message_box(DWORD pid, const std::string& text, bool with_cancel, bool with_icon, int answer);

// The wallpaper bitmap.
struct Bitmap {
  int width = 0, height = 0, bpp = 0;
  std::vector<std::uint8_t> bytes;
  bool load(const std::wstring& path);
  // The colour of the pixel at (x, y) counted from the top.
  std::uint32_t pixel(int x, int y) const;
};
bool near_colour(std::uint32_t a, std::uint32_t b, int tolerance = 40);
std::string hex(std::uint32_t v);

std::string read_registry_string(HKEY root, const wchar_t* key, const wchar_t* name);
bool file_exists(const std::wstring& path);
std::vector<std::uint8_t> read_file(const std::wstring& path);
// The lines of a UTF-8 text file, without their line ends; empty lines and '#' comments left out.
std::vector<std::string> lines_of(const std::wstring& path);
// The pictures of a folder in the order the program goes through them, as its order.txt lists
// them; each listed picture must be there.
std::vector<std::wstring> pictures_in_order(const std::wstring& folder);

// What a process holds, as the system reports it to another process.
struct Usage {
  DWORD gdi = 0, user = 0, handles = 0;
  // Private bytes (the system's count), the working set (resident), their peaks, and the committed
  // private pages counted region by region (for systems that report no private bytes).
  SIZE_T private_bytes = 0, working_set = 0, committed = 0, peak_private = 0, peak_working_set = 0;
  // The private memory: the system's count where it reports one, else the committed private pages.
  SIZE_T private_memory() const { return private_bytes ? private_bytes : committed; }
  std::string text() const;
};
// Objects, handles and memory.
Usage usage(HANDLE process);
// Memory only (counting handles takes thousands of calls).
Usage memory_usage(HANDLE process);

// What the screen shows in a rectangle of it: 24-bit rows as a BMP stores them, bottom-up, each
// padded to 4 bytes; empty when the rectangle has no pixel on the screen.
struct Capture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rows;
  bool empty() const { return rows.empty(); }
  // The colour of the pixel at (x, y), counted from the rectangle's top-left corner.
  std::uint32_t pixel(int x, int y) const;
  bool operator==(const Capture&) const = default;
};
RECT whole_screen();
// The rectangle is clipped to the screen.
Capture capture_screen(RECT area = whole_screen());
// Waits until what the screen shows in the rectangle stays the same over `looks` looks in a row:
// Wine paints a window shown or uncovered a moment later, so a picture taken at once shows it blank,
// or a window that went away still there. Pending paints are asked for first; `before_each_look`,
// when given, runs before every look (to have windows paint again that something painted over).
void settle_screen(RECT area = whole_screen(), int looks = 3, const std::function<void()>& before_each_look = {});
// The screen's dots per inch.
int screen_dpi();
// The colour the screen shows at (x, y).
std::uint32_t screen_colour(int x, int y);
// The colour the screen shows at the middle of a window.
std::uint32_t screen_colour_at(HWND h);
// The same once the window's top-level window has repainted itself and the reading has stopped
// changing: what a user sees there, not a frame caught half-way through a repaint.
std::uint32_t settled_colour_at(HWND h);
// Saves what the screen shows in a rectangle (all of it when none is given) as a 24-bit BMP.
bool screenshot(const std::wstring& path, RECT area = whole_screen());

}  // namespace e2e
