/*
 * Acts on the program under test from outside its process: it starts the exe, finds its windows by
 * class and process id, posts or sends them messages, and reads back their text, state and pixels.
 * Results go through check(), which prints a line and counts failures in one shared counter that
 * failures() hands out at the end. Whatever takes time in the other process is polled through
 * eventually(), which keeps this thread's own messages flowing between tries. Queries to foreign
 * windows mostly carry a timeout, so that a hung program shows up as a failed check instead of a
 * hung test. Screen captures, file reads and resource counts give the evidence that window
 * messages cannot.
 */
#include "driver.h"

#include <psapi.h>

#include <shellapi.h>

#include <cstdio>
#include <iterator>

#include "support/bmp_file.h"

namespace e2e {

namespace {
int g_failures = 0;
}

// Returns ok unchanged, so a caller can stop on it or fold it into its own result. The flush after
// each line keeps the output complete up to the last check if the run is cut short.
bool check(bool ok, const std::string& what) {
  std::printf("%s - %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
  return ok;
}

int failures() { return g_failures; }

void note(const std::string& what) {
  std::printf("# %s\n", what.c_str());
  std::fflush(stdout);
}

// Waits about 20 ms while handling the messages sent to this thread's windows: the program's
// wallpaper change broadcasts WM_SETTINGCHANGE and waits for every top-level window, ours too.
static void pause_pumping() {
  const ULONGLONG until = GetTickCount64() + 20;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // The wait below ends early on any input, so the clock is read again each round: a message
    // after 5 ms leaves a wait of 15. Returning before the subtraction matters because the times
    // are unsigned and until - now would wrap.
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
  }
}

// The condition is tried before the clock is looked at, so it runs at least once even with a bound
// of 0. The bound is checked only between tries: a slow f can overrun it.
bool eventually(const std::function<bool()>& f, int bound_ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(bound_ms);
  for (;;) {
    if (f()) return true;
    if (GetTickCount64() > end) return false;
    pause_pumping();
  }
}

// ---- the program's process ----

// Wine refuses a process now and then while the one before is still going away; a refusal is
// reported with its error and tried again, a few times over a few seconds.
bool Program::start() {
  std::wstring exe = folder + L"\\zel_vazu.exe";
  for (int attempt = 1;; ++attempt) {
    // CreateProcessW may write into the command line, so it gets a writable buffer, built afresh
    // for each attempt. The quotes keep a folder with spaces in one argument.
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
      return true;
    }
    // Read before note() is called, since printing may itself change the thread's last error.
    const DWORD error = GetLastError();
    note("CreateProcess refused, attempt " + std::to_string(attempt) + ": error " + std::to_string(error));
    if (attempt == 5) return false;
    // A condition that never holds turns this into a one-second pause that still handles messages.
    // With five attempts there are four such pauses.
    eventually([] { return false; }, 1000);
  }
}

// A zero timeout only asks for the state: WAIT_TIMEOUT means the process object is not signalled
// yet, so the process has not ended.
bool Program::running() const { return pi.hProcess && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }

// Gives -1 both when there is no process and when it is still running at the bound. It polls
// through eventually() instead of blocking, because the ending program may be waiting for this
// thread's windows to answer a broadcast.
int Program::wait_exit(int bound_ms) {
  if (!pi.hProcess) return -1;
  if (!eventually([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, bound_ms)) return -1;
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return static_cast<int>(code);
}

void Program::close_handles() {
  // The two locals take the handles over and go out of scope at the end of the function. Clearing
  // pi makes running() answer false and wait_exit() -1 from then on, so that neither touches a
  // stale handle.
  const KernelHandle process(pi.hProcess), thread(pi.hThread);
  pi = {};
}

// ---- windows ----

namespace {

// What an enumeration looks for and what it has found, handed to the callbacks through their
// LPARAM. A pid of 0 matches any process in collect(); collect_top_level() looks at the pid alone,
// so cls may be null there.
struct Search {
  DWORD pid;
  const wchar_t* cls;
  bool need_visible;
  std::vector<HWND> found;
};

// Returns TRUE for matches and misses alike, since FALSE would end the enumeration and leave later
// windows out.
BOOL CALLBACK collect(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  wchar_t cls[128] = {};
  GetClassNameW(h, cls, 128);
  if (lstrcmpW(cls, s->cls) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (s->pid && pid != s->pid) return TRUE;
  if (s->need_visible && !IsWindowVisible(h)) return TRUE;
  s->found.push_back(h);
  return TRUE;
}

}  // namespace

// Hidden windows count too, so a result does not mean that the window is on screen; visible()
// tells that.
HWND find_window(DWORD pid, const wchar_t* cls) {
  Search s{pid, cls, false, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&s));
  return s.found.empty() ? nullptr : s.found.front();
}

std::vector<HWND> find_windows(const wchar_t* cls) {
  Search s{0, cls, false, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

namespace {
BOOL CALLBACK print_window(HWND h, LPARAM) {
  wchar_t cls[128] = {};
  GetClassNameW(h, cls, 128);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  note("window " + narrow(cls) + " pid " + std::to_string(pid) + (IsWindowVisible(h) ? " visible" : "") + " \"" +
       text(h) + "\"");
  return TRUE;
}
}  // namespace

void list_windows() { EnumWindows(print_window, 0); }

// A null parent gives null, which text() and visible() accept, so lookups can be chained without a
// test at each step.
HWND control(HWND parent, int id) { return parent ? GetDlgItem(parent, id) : nullptr; }

// Sends WM_GETTEXT itself because GetWindowTextW does not fetch the text of a control in another
// process. A window that is gone or does not answer within 5 seconds gives a marker in angle
// brackets, which then shows up in the failed check's output.
std::string text(HWND h) {
  if (!h) return "<no window>";
  wchar_t buf[1024] = {};
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &got))
    return "<no answer>";
  return narrow(std::wstring(buf, static_cast<std::size_t>(got)));
}

bool visible(HWND h) { return h && IsWindowVisible(h); }

// If the control does not answer, r stays 0, which is BST_UNCHECKED, so the result is false.
bool checked(HWND h) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(h, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
  return r == BST_CHECKED;
}

bool topmost(HWND h) { return (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// GetFocus sees only the calling thread's windows; the focus of another program has to be asked
// for by the thread that owns its window.
HWND focus_of(HWND top) {
  GUITHREADINFO gti{};
  gti.cbSize = sizeof gti;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gti)) return nullptr;
  return gti.hwndFocus;
}

RECT rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// Posted, not sent: a button that opens a modal box would otherwise hold the caller until the box
// is closed, and the caller is the one who has to close it. The effect comes later, so wait for it
// with eventually().
void click(HWND parent, int id) {
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
}

// Presses the modifiers in order, then the key, and releases the modifiers in reverse: two
// modifiers and a key make six events. They go in with one SendInput call so that no other input
// falls between them. The result is true only if every event was inserted; the keys go to
// whichever window has the focus.
bool press(std::initializer_list<WORD> modifiers, WORD key) {
  std::vector<INPUT> in;
  auto add = [&](WORD vk, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // The arrow keys share their scan codes with the numeric keypad; the extended flag marks them
    // as the separate arrows.
    if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) i.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    in.push_back(i);
  };
  for (WORD m : modifiers) add(m, false);
  add(key, false);
  add(key, true);
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) add(*it, true);
  return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

// Only tells the parent about the position; the control's own thumb is not moved here. The value
// travels in the high word of wParam, so only its low 16 bits arrive.
void scroll_to(HWND parent, int id, int value) {
  PostMessageW(parent, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, value),
               reinterpret_cast<LPARAM>(GetDlgItem(parent, id)));
}

namespace {
BOOL CALLBACK collect_top_level(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == s->pid) s->found.push_back(h);
  return TRUE;
}
}  // namespace

// Plays the two steps of a log-off: all windows are asked first, and then all are told that the
// session ends, whatever they answered. The result says whether every window still there agreed; a
// process without top-level windows gives false.
bool end_session(DWORD pid) {
  Search s{pid, nullptr, false, {}};
  EnumWindows(collect_top_level, reinterpret_cast<LPARAM>(&s));
  bool agreed = !s.found.empty();
  for (HWND h : s.found) {
    DWORD_PTR answer = 0;
    const bool answered =
        SendMessageTimeoutW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer) != 0;
    // A window that went meanwhile (a message box still closing when the windows were listed) has
    // nothing to agree to.
    if (!answered && !IsWindow(h)) continue;
    if (!answered || answer != TRUE) agreed = false;
  }
  for (HWND h : s.found) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(h, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer);
  }
  return agreed;
}

// Imitates the shell's callback for a tray icon, with the icon's id in wParam and the mouse
// message in lParam. No real mouse movement is involved.
void tray_notify(HWND pic, UINT mouse_message) {
  PostMessageW(pic, WM_MOUSEMOVE, 1, static_cast<LPARAM>(mouse_message));
}

bool tray_has_icon(HWND pic, UINT id) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = pic;
  nid.uID = id;
  nid.uFlags = 0;  // changes nothing: only asks whether the shell knows the icon
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

// ---- message boxes ----

HWND find_message_box(DWORD pid) {
  // Message boxes and other dialogs share the class #32770. What sets a message box apart here is
  // a control with the id 0xFFFF, the one read_message_box() takes the text from;
  // find_dialog_box() picks the dialogs without it.
  Search s{pid, L"#32770", true, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&s));
  for (HWND h : s.found)
    if (GetDlgItem(h, 0xFFFF)) return h;
  return nullptr;
}

HWND find_dialog_box(DWORD pid) {
  Search s{pid, L"#32770", true, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&s));
  for (HWND h : s.found)
    if (!GetDlgItem(h, 0xFFFF)) return h;
  return nullptr;
}

namespace {
// Looks for a visible static control of the icon style that really has an icon set. The first one
// found answers the question, so FALSE ends the enumeration.
BOOL CALLBACK find_icon(HWND h, LPARAM lp) {
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(h) &&
      SendMessageW(h, STM_GETICON, 0, 0)) {
    *reinterpret_cast<bool*>(lp) = true;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

MessageBoxSeen read_message_box(HWND box) {
  MessageBoxSeen m;
  m.hwnd = box;
  m.caption = text(box);
  m.text = text(GetDlgItem(box, 0xFFFF));
  m.ok = visible(GetDlgItem(box, IDOK));
  m.cancel = visible(GetDlgItem(box, IDCANCEL));
  EnumChildWindows(box, find_icon, reinterpret_cast<LPARAM>(&m.icon));
  return m;
}

// Waits for the box, compares it, presses the button whose id is answer, and waits for the box to
// go. Without a box it stops at once. The later checks are joined with &=, which does not
// short-circuit, so each difference is reported and the box is answered even when its text is
// wrong, leaving it out of the way of the next step.
bool expect_message_box(DWORD pid, const std::string& want, bool with_cancel, bool with_icon, int answer) {
  HWND box = nullptr;
  if (!check(eventually([&] { return (box = find_message_box(pid)) != nullptr; }), "a message box: " + want))
    return false;
  // Its text may be set a moment after the box appears.
  MessageBoxSeen m;
  // The result is not needed: the last snapshot stays in m, and the checks below judge it and
  // print what was seen.
  eventually(
      [&] {
        m = read_message_box(box);
        return m.text == want;
      },
      5000);
  bool ok = check(m.text == want, "message text is \"" + want + "\" (seen \"" + m.text + "\")");
  ok &= check(m.caption == "zel_vazu", "message caption is zel_vazu (seen \"" + m.caption + "\")");
  ok &= check(m.ok && m.cancel == with_cancel, with_cancel ? "buttons OK and Cancel" : "one OK button");
  ok &= check(m.icon == with_icon, with_icon ? "exclamation icon" : "no icon");
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
  ok &= check(eventually([&] { return !IsWindow(box) || !IsWindowVisible(box); }), "the message box closes");
  return ok;
}

// ---- files, bitmap, registry ----

bool file_exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file that is missing, empty or only partly read gives an empty vector in each case; use
// file_exists() to tell a missing one apart. All three kinds of sharing are allowed so that the
// program can still write, replace or delete the file while it is being read.
std::vector<std::uint8_t> read_file(const std::wstring& path) {
  std::vector<std::uint8_t> out;
  const FileHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return out;
  LARGE_INTEGER size{};
  GetFileSizeEx(f.get(), &size);
  out.resize(static_cast<std::size_t>(size.QuadPart));
  DWORD got = 0;
  if (!out.empty() &&
      (!ReadFile(f.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr) || got != out.size()))
    out.clear();
  return out;
}

// The lines of a UTF-8 text file, without their line ends; empty lines and '#' comments left out.
std::vector<std::string> lines_of(const std::wstring& path) {
  const auto bytes = read_file(path);
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    // A last line without a line end makes find return npos, which min brings down to the size.
    // For "a\r\nb" the first line ends at 2 and loses its '\r', the second runs from 3 to 4, and
    // from = 5 ends the loop.
    const std::size_t to = std::min(text.find('\n', from), text.size());
    std::string line = text.substr(from, to - from);
    from = to + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The pictures of a folder in the order the program goes through them: the layout numbered them
// (001-, 002-, ...) in the order it lists in the folder's order.txt, so that no way of comparing
// names could give another order. Each listed picture must be there.
std::vector<std::wstring> pictures_in_order(const std::wstring& folder) {
  std::vector<std::wstring> names;
  bool there = true;
  for (const std::string& line : lines_of(folder + L"\\order.txt")) {
    names.push_back(widen(line));
    there &= file_exists(folder + L"\\" + names.back());
  }
  // An empty list fails as well, so that a missing order.txt cannot pass for a folder without
  // pictures. The names are returned either way.
  check(there && !names.empty(),
        narrow(folder) + "\\order.txt lists " + std::to_string(names.size()) + " pictures, each of them in the folder");
  return names;
}

// The bytes are kept because pixel() reads from them later. A bpp of 0 marks a file that could not
// be read as a 24-bit bitmap.
bool Bitmap::load(const std::wstring& path) {
  bytes = read_file(path);
  zel::test::Bmp24 bmp;
  const bool read = bmp.read(bytes);
  width = bmp.width;
  height = bmp.height;
  bpp = read ? 24 : 0;
  return read;
}

// Parses the bytes again on each call. The failure value has its top byte set, so it equals no
// 0x00BBGGRR colour.
std::uint32_t Bitmap::pixel(int x, int y) const {
  zel::test::Bmp24 bmp;
  return bmp.read(bytes) ? bmp.pixel(x, y) : 0xFFFFFFFFu;
}

// Compares channel by channel, with the tolerance included: 0x102030 and 0x122030 differ by 2 in
// one channel, which is near with a tolerance of 2 and not with 1.
bool near_colour(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

std::string hex(std::uint32_t v) {
  // Colours print as 0x00BBGGRR, the way the program holds them.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(v));
  return buf;
}

std::string read_registry_string(HKEY root, const wchar_t* key, const wchar_t* name) {
  wchar_t buf[1024] = {};
  // One character is held back because a registry string may be stored without its terminator; the
  // zeroed buffer then supplies it. A value too long for the rest makes the query fail and reads
  // as "<no value>".
  DWORD size = sizeof buf - sizeof(wchar_t), type = 0;
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return "<no key>";
  const KeyHandle k(opened);
  const LONG r = RegQueryValueExW(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  if (r != ERROR_SUCCESS || type != REG_SZ) return "<no value>";
  return narrow(std::wstring(buf));
}

// ---- screenshots ----

std::uint32_t Capture::pixel(int x, int y) const {
  // The rows are stored bottom up, so y = 0 is the last one: with a height of 3 it is row 2. Each
  // pixel is stored as blue, green, red. The caller must keep x and y inside the capture, as
  // nothing checks them here.
  const std::uint8_t* p = rows.data() + zel::test::bmp24_stride(width) * static_cast<std::size_t>(height - 1 - y) +
                          static_cast<std::size_t>(x) * 3;
  return rgb(p[2], p[1], p[0]);
}

// These metrics describe the primary monitor only.
RECT whole_screen() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// The area is first cut to the screen, so the result can be smaller than asked for, and its pixel
// (0, 0) is the corner of the cut area. An area wholly outside, or a failed copy, gives an empty
// capture.
Capture capture_screen(RECT area) {
  const RECT screen_rect = whole_screen();
  IntersectRect(&area, &area, &screen_rect);
  const int w = area.right - area.left, h = area.bottom - area.top;
  Capture out;
  if (w <= 0 || h <= 0) return out;
  const WindowDc screen(nullptr);
  const DcHandle mem(CreateCompatibleDC(screen.get()));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A positive height makes the rows run bottom up, the order Capture::pixel() and the BMP file
  // expect.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  if (const BitmapHandle dib(CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0)); dib) {
    // Declared after the bitmap and the memory DC, so it goes out of scope before both; a bitmap
    // must not be deleted while it is selected into a DC.
    const SelectedObject selected(mem.get(), dib.get());
    if (BitBlt(mem.get(), 0, 0, w, h, screen.get(), area.left, area.top, SRCCOPY | CAPTUREBLT)) {
      // GDI may batch its drawing calls. The flush makes sure that the copy has reached the
      // bitmap's memory before it is read directly.
      GdiFlush();
      const auto* p = static_cast<const std::uint8_t*>(bits);
      out.width = w;
      out.height = h;
      // Copied out because the memory behind bits belongs to the bitmap and goes away with it.
      out.rows.assign(p, p + zel::test::bmp24_stride(w) * static_cast<std::size_t>(h));
    }
  }
  return out;
}

// Waits until the area stops changing. Each look is compared with the one before, so looks = 3
// takes four equal captures in a row; a change or an empty capture starts the count again. After
// 10 seconds it returns without saying so, and the caller's own checks must then judge the screen.
void settle_screen(RECT area, int looks, const std::function<void()>& before_each_look) {
  RedrawWindow(nullptr, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  Capture last;
  int same = 0;
  eventually(
      [&] {
        if (before_each_look) before_each_look();
        Capture now = capture_screen(area);
        same = (!now.empty() && now == last) ? same + 1 : 0;
        last = std::move(now);
        return same >= looks;
      },
      10000);
}

int screen_dpi() { return GetDeviceCaps(WindowDc(nullptr).get(), LOGPIXELSX); }

std::uint32_t screen_colour(int x, int y) {
  return GetPixel(WindowDc(nullptr).get(), x, y);  // a COLORREF is 0x00BBGGRR
}

// Takes the middle of the window's rectangle from the screen itself, so another window lying over
// that point gives its own colour.
std::uint32_t screen_colour_at(HWND h) {
  const RECT rc = rect(h);
  return screen_colour((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

std::uint32_t settled_colour_at(HWND h) {
  // The desktop repaints itself after a wallpaper change, over our windows too: each reading follows
  // a repaint of the window (sent, so handled before RedrawWindow returns), until three agree.
  auto repainted = [h] {
    RedrawWindow(GetAncestor(h, GA_ROOT), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return screen_colour_at(h);
  };
  std::uint32_t last = repainted();
  int same = 0;
  eventually(
      [&] {
        const std::uint32_t now = repainted();
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 3;
      },
      5000);
  // If the readings never settle within the bound, this is simply the latest one.
  return last;
}

// CREATE_ALWAYS replaces an older file at the path. A short write counts as a failure too.
static bool write_bmp24(const std::wstring& path, int width, int height, const std::vector<std::uint8_t>& rows) {
  const std::vector<std::uint8_t> file = zel::test::bmp24_file_of_rows(width, height, rows);
  const FileHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!f) return false;
  DWORD wrote = 0;
  return WriteFile(f.get(), file.data(), static_cast<DWORD>(file.size()), &wrote, nullptr) && wrote == file.size();
}

bool screenshot(const std::wstring& path, RECT area) {
  const Capture c = capture_screen(area);
  return !c.empty() && write_bmp24(path, c.width, c.height, c.rows);
}

// ---- a process's objects and memory ----

namespace {

// The handles a process holds, counted by duplicating each possible value; for systems whose
// GetProcessHandleCount says nothing about another process.
DWORD count_handles(HANDLE process) {
  DWORD n = 0;
  // Handle values are multiples of 4, so the loop tries 4, 8 and so on up to 32764; a handle above
  // that is not counted.
  for (std::uintptr_t v = 4; v < 4 * 8192; v += 4) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(process, reinterpret_cast<HANDLE>(v), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS))
      ++n;
    // Closes the copy before the next value is tried. Otherwise the copies would pile up in this
    // process, and would be counted themselves if it is the one being measured.
    const KernelHandle counted(copy);
  }
  return n;
}

// The committed private memory of a process, region by region.
SIZE_T committed_private(HANDLE process) {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION m;
  for (std::uintptr_t at = 0; VirtualQueryEx(process, reinterpret_cast<void*>(at), &m, sizeof m) == sizeof m;) {
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) total += m.RegionSize;
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(m.BaseAddress) + m.RegionSize;
    // Stops if the next address wraps round past the end of the address space, which would start
    // the walk again from the bottom. Normally the loop ends when VirtualQueryEx refuses an
    // address beyond the process's range.
    if (next <= at) break;
    at = next;
  }
  return total;
}

}  // namespace

std::string Usage::text() const {
  return "GDI " + std::to_string(gdi) + ", USER " + std::to_string(user) + ", handles " + std::to_string(handles) +
         ", private " + std::to_string(private_bytes / 1024) + " KB (peak " + std::to_string(peak_private / 1024) +
         "), working set " + std::to_string(working_set / 1024) + " KB (peak " +
         std::to_string(peak_working_set / 1024) + "), committed private pages " + std::to_string(committed / 1024) +
         " KB";
}

// The two sources are independent: if the process counters cannot be had, the committed pages are
// still added up region by region.
Usage memory_usage(HANDLE process) {
  Usage u;
  // PrivateUsage exists only in the extended structure, and cb tells the call that this larger
  // form was passed, hence the cast below.
  PROCESS_MEMORY_COUNTERS_EX m{};
  m.cb = sizeof m;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m)) {
    u.private_bytes = m.PrivateUsage;
    u.working_set = m.WorkingSetSize;
    u.peak_private = m.PeakPagefileUsage;
    u.peak_working_set = m.PeakWorkingSetSize;
  }
  u.committed = committed_private(process);
  return u;
}

Usage usage(HANDLE process) {
  Usage u = memory_usage(process);
  u.gdi = GetGuiResources(process, GR_GDIOBJECTS);
  u.user = GetGuiResources(process, GR_USEROBJECTS);
  // A count of 0 is treated like a failure and the handles are counted one by one. That way needs
  // a process handle with the right to duplicate handles; without it every try fails and the count
  // is 0.
  if (!GetProcessHandleCount(process, &u.handles) || u.handles == 0) u.handles = count_handles(process);
  return u;
}

}  // namespace e2e
