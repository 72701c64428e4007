// System facts, message boxes, the colour dialog, the clipboard, code pages and the message loop.
#include "platform/win32/win32_platform.h"

#include <algorithm>

#include "platform/full_screen.h"
#include "platform/win32/win32_decisions.h"
#include "platform/win32/win32_report.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

namespace zel::platform::win32 {

using toolkit::Font;
using toolkit::Window;

struct Win32Platform::DpiCalls {
  UINT(WINAPI* dpi_for_window)(HWND) = nullptr;
  int(WINAPI* metrics_for_dpi)(int, UINT) = nullptr;
  BOOL(WINAPI* adjust_rect_for_dpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  HRESULT(WINAPI* dpi_for_monitor)(HMONITOR, int, UINT*, UINT*) = nullptr;
  HRESULT(WINAPI* load_icon_scaled_down)(HINSTANCE, PCWSTR, int, int, HICON*) = nullptr;
};

Win32Platform::Win32Platform(HINSTANCE instance)
    : instance_(instance), calls_(*this), dpi_calls_(std::make_unique<DpiCalls>()) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  if (const WindowDc screen(nullptr); screen)
    dpi_ = GetDeviceCaps(screen.get(), LOGPIXELSX);
  else
    report("GetDC of the screen");
  if (dpi_ <= 0) dpi_ = 96;
  if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
    dpi_calls_->dpi_for_window = reinterpret_cast<decltype(dpi_calls_->dpi_for_window)>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
    dpi_calls_->metrics_for_dpi = reinterpret_cast<decltype(dpi_calls_->metrics_for_dpi)>(
        reinterpret_cast<void*>(GetProcAddress(user, "GetSystemMetricsForDpi")));
    dpi_calls_->adjust_rect_for_dpi = reinterpret_cast<decltype(dpi_calls_->adjust_rect_for_dpi)>(
        reinterpret_cast<void*>(GetProcAddress(user, "AdjustWindowRectExForDpi")));
  }
  // From the system folder only, as every DLL of the program (src/main/win32_main.cpp).
  shcore_.reset(LoadLibraryExW(L"shcore.dll", nullptr, 0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */));
  if (shcore_) {
    dpi_calls_->dpi_for_monitor = reinterpret_cast<decltype(dpi_calls_->dpi_for_monitor)>(
        reinterpret_cast<void*>(GetProcAddress(shcore_.get(), "GetDpiForMonitor")));
  }
  if (HMODULE controls = GetModuleHandleW(L"comctl32.dll")) {
    dpi_calls_->load_icon_scaled_down = reinterpret_cast<decltype(dpi_calls_->load_icon_scaled_down)>(
        reinterpret_cast<void*>(GetProcAddress(controls, "LoadIconWithScaleDown")));
  }
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  randomize();
}

// The handles the platform holds go with it (win32_handles.h); the windows have gone before.
Win32Platform::~Win32Platform() = default;

// ---- windows ----

void Win32Platform::realize_window(Window& window, WindowRole role) {
  WindowPeer& peer = win32::realize_window(*this, window);
  if (role == WindowRole::Main) main_window_ = &peer;
}

void Win32Platform::register_class(const WNDCLASSEXW& wc) {
  const auto [it, added] = classes_.try_emplace(wc.lpszClassName, wc);
  if (added && !it->second) report("RegisterClassExW " + narrow(wc.lpszClassName));
}

void Win32Platform::register_window(WindowPeer& window) { windows_.push_back(&window); }

void Win32Platform::unregister_window(WindowPeer& window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), &window), windows_.end());
  if (main_window_ == &window) main_window_ = nullptr;
}

// ---- scale, fonts, icons, brushes ----

int Win32Platform::screen_dpi() {
  UINT x = 0, y = 0;
  if (dpi_calls_->dpi_for_monitor &&
      SUCCEEDED(
          dpi_calls_->dpi_for_monitor(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), 0 /* effective */, &x, &y)) &&
      x > 0)
    return static_cast<int>(x);
  return dpi_;
}

int Win32Platform::window_dpi(HWND hwnd) const {
  const UINT d = dpi_calls_->dpi_for_window && hwnd ? dpi_calls_->dpi_for_window(hwnd) : 0;
  return d > 0 ? static_cast<int>(d) : dpi_;
}

int Win32Platform::dpi_at(const RECT& r) const {
  UINT x = 0, y = 0;
  if (dpi_calls_->dpi_for_monitor &&
      SUCCEEDED(dpi_calls_->dpi_for_monitor(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && x > 0)
    return static_cast<int>(x);
  return dpi_;
}

int Win32Platform::metric(int index, int dpi) const {
  if (dpi_calls_->metrics_for_dpi) return dpi_calls_->metrics_for_dpi(index, static_cast<UINT>(dpi));
  // GetSystemMetrics answers for the system's dpi; a window on a monitor of another scale (Windows
  // 8.1) gets the measure in proportion.
  return MulDiv(GetSystemMetrics(index), dpi, dpi_);
}

void Win32Platform::adjust_window_rect(RECT& r, DWORD style, DWORD ex_style, int dpi) const {
  if (!dpi_calls_->adjust_rect_for_dpi ||
      !dpi_calls_->adjust_rect_for_dpi(&r, style, FALSE, ex_style, static_cast<UINT>(dpi)))
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
}

HFONT Win32Platform::font(const Font& f, int dpi) {
  // Controls without a font of their own use the Japanese UI font the program is laid out for.
  const std::string name = f.name.empty() ? "ＭＳ Ｐゴシック" : f.name;
  const int charset = f.name.empty() ? SHIFTJIS_CHARSET : f.charset;
  const std::string key = name + "|" + std::to_string(f.points) + "|" + (f.bold ? "b" : "") + "|" +
                          std::to_string(charset) + "|" + std::to_string(dpi);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  LOGFONTW lf{};
  // Points are 1/72 inch: the height in pixels at the window's dpi.
  lf.lfHeight = -MulDiv(f.points, dpi, 72);
  lf.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfQuality = DEFAULT_QUALITY;
  const std::wstring wname = widen(name);
  lstrcpynW(lf.lfFaceName, wname.c_str(), LF_FACESIZE);
  HFONT h = CreateFontIndirectW(&lf);
  if (!h) {
    report("CreateFontIndirectW " + name);
    h = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  fonts_.try_emplace(key, h);
  return h;
}

HICON Win32Platform::icon(const std::string& name, int size) {
  if (name.empty()) return nullptr;
  const auto key = std::make_pair(name, size);
  if (auto it = icons_.find(key); it != icons_.end()) return it->second.get();
  const std::wstring wname = widen(name);
  // The resource holds the icon at 32, 64, 96 and 128 pixels. The common controls make a size it
  // lacks from the next larger image, smoothly; LoadImage, the fallback, takes the nearest one.
  HICON h = nullptr;
  if (!dpi_calls_->load_icon_scaled_down ||
      FAILED(dpi_calls_->load_icon_scaled_down(instance_, wname.c_str(), size, size, &h)))
    h = static_cast<HICON>(LoadImageW(instance_, wname.c_str(), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (h)
    icons_.try_emplace(key, h);
  else
    report("LoadImageW of the icon " + name + " at " + std::to_string(size) + " pixels");
  return h;
}

COLORREF Win32Platform::resolve_colour(std::uint32_t colour) {
  // 0x800000nn names system colour nn, as the toolkit's colour properties do.
  if (colour & 0x80000000u) return GetSysColor(static_cast<int>(colour & 0xFF));
  return static_cast<COLORREF>(colour & 0x00FFFFFFu);
}

HBRUSH Win32Platform::brush(COLORREF c) {
  if (auto it = brushes_.find(c); it != brushes_.end()) return it->second.get();
  HBRUSH b = CreateSolidBrush(c);
  if (!b) report("CreateSolidBrush");
  return brushes_.try_emplace(c, b).first->second.get();
}

// ---- message boxes and the colour dialog ----

HWND Win32Platform::modal_owner() const {
  HWND active = GetActiveWindow();
  if (active && IsWindowVisible(active)) {
    for (WindowPeer* w : windows_)
      if (w->hwnd() == active) return active;
  }
  return nullptr;
}

MsgResult Win32Platform::show_message_box(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                          const std::string& caption) {
  if (ended_) return MsgResult::Cancel;
  HWND owner = modal_owner();
  UINT type = buttons == MsgButtons::OkCancel ? MB_OKCANCEL : MB_OK;
  if (icon == MsgIcon::Exclamation) type |= MB_ICONEXCLAMATION;
  // Without a visible window of ours to own it, the box keeps all our windows waiting and comes to
  // the front: the program is resident and has nothing else on screen.
  if (!owner) type |= MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST;
  const int r = MessageBoxW(owner, widen(text).c_str(), widen(caption).c_str(), type);
  if (r == 0) report("MessageBoxW");
  return r == IDOK ? MsgResult::Ok : MsgResult::Cancel;
}

std::optional<std::uint32_t> Win32Platform::show_colour_dialog(std::uint32_t initial) {
  if (ended_) return std::nullopt;
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = modal_owner();
  cc.rgbResult = static_cast<COLORREF>(initial & 0x00FFFFFFu);
  cc.lpCustColors = custom_colours_;
  cc.Flags = CC_RGBINIT;
  if (!ChooseColorW(&cc)) {
    // Cancelled, or the dialog failed (then the common dialogs tell why).
    if (const DWORD error = CommDlgExtendedError()) report("ChooseColorW", error);
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(cc.rgbResult) & 0x00FFFFFFu;
}

// ---- system facts ----

Size Win32Platform::screen_pixels() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

PixelArea Win32Platform::work_area() {
  // The primary monitor's, less the taskbar and the bars docked at its edges.
  RECT r{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0) && r.right > r.left && r.bottom > r.top)
    return {r.left, r.top, r.right, r.bottom};
  const Size s = screen_pixels();
  return {0, 0, s.width, s.height};
}

namespace {

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcMonitor;
    reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
        Monitor{r.left, r.top, r.right - r.left, r.bottom - r.top, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  return TRUE;
}

}  // namespace

std::vector<Monitor> Win32Platform::monitors() {
  std::vector<Monitor> list;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
  // The primary first; without any, the screen as the system metrics give it.
  std::stable_partition(list.begin(), list.end(), [](const Monitor& m) { return m.primary; });
  if (list.empty()) return Platform::monitors();
  return list;
}

bool Win32Platform::wallpaper_spans() {
  // The version as the system tells it to this exe, whose manifest names Windows 7, 8, 8.1 and 10
  // among its supported systems: the true one (10 for 10 and 11). Should the call fail, Windows 7's
  // rule.
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return false;
  return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 2);
}

bool Win32Platform::full_screen_program() {
  // The shell's word first, looked up rather than linked, so that a shell32 without it still lets the
  // program start. Wine's answers that nothing is in the way, whatever is: the foreground window is
  // looked at too.
  using QueryState = HRESULT(WINAPI*)(QUERY_USER_NOTIFICATION_STATE*);
  static const QueryState query = [] {
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    return shell ? reinterpret_cast<QueryState>(
                       reinterpret_cast<void*>(GetProcAddress(shell, "SHQueryUserNotificationState")))
                 : nullptr;
  }();
  if (query) {
    QUERY_USER_NOTIFICATION_STATE state{};
    if (const HRESULT r = query(&state); FAILED(r))
      report("SHQueryUserNotificationState", static_cast<std::uint32_t>(r));
    else if (shell_says_full_screen(static_cast<ShellState>(state)))
      return true;
  }
  // Then the foreground window: another program's, covering its whole monitor.
  HWND front = GetForegroundWindow();
  if (!front || front == GetDesktopWindow() || front == GetShellWindow()) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(front, &process);
  if (process == GetCurrentProcessId()) return false;
  RECT r{};
  if (!GetWindowRect(front, &r)) {
    report("GetWindowRect of the foreground window");
    return false;
  }
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(front, MONITOR_DEFAULTTONEAREST), &info)) {
    report("GetMonitorInfoW of the foreground window's monitor");
    return false;
  }
  wchar_t name[64] = {};
  const int n = GetClassNameW(front, name, 64);
  if (n == 0) report("GetClassNameW of the foreground window");
  const RECT& m = info.rcMonitor;
  const bool title_bar = (GetWindowLongW(front, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
  return fills_monitor({r.left, r.top, r.right, r.bottom}, narrow(name, n), title_bar,
                       {m.left, m.top, m.right, m.bottom});
}

std::string Win32Platform::program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return narrow(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
}

bool Win32Platform::earlier_instance() {
  // A named mutex per user session; the first instance keeps it until it ends. A first instance
  // running elevated leaves this one no right to open it: that is an instance too.
  if (instance_mutex_) return false;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\zel_vazu.resident");
  const DWORD error = GetLastError();
  if (!mutex) report("CreateMutexW");
  instance_mutex_.reset(mutex);
  return decide::instance_runs(mutex != nullptr, error);
}

// The clipboard, open for the main window: with no owner, EmptyClipboard leaves the clipboard to
// nobody and SetClipboardData fails. Another program may hold it for a moment.
static constexpr int kClipboardAttempts = 20;

void Win32Platform::set_clipboard_text(const std::string& text) {
  const std::wstring w = widen(text);
  const OpenedClipboard clipboard(main_window_ ? main_window_->hwnd() : nullptr, kClipboardAttempts);
  if (!clipboard) return report("OpenClipboard");
  EmptyClipboard();
  GlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t)));
  if (!mem) return report("GlobalAlloc for the clipboard");
  {
    const LockedMemory locked(mem.get());
    if (!locked) return report("GlobalLock for the clipboard");
    std::copy(w.c_str(), w.c_str() + w.size() + 1, static_cast<wchar_t*>(locked.get()));
  }
  // The clipboard owns the memory once it took it.
  if (SetClipboardData(CF_UNICODETEXT, mem.get()))
    mem.release();
  else
    report("SetClipboardData");
}

std::string Win32Platform::clipboard_text() {
  std::string out;
  const OpenedClipboard clipboard(main_window_ ? main_window_->hwnd() : nullptr, kClipboardAttempts);
  if (!clipboard) {
    report("OpenClipboard");
    return out;
  }
  // No text on the clipboard is no failure.
  if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
    if (const LockedMemory locked(mem); locked)
      out = narrow(std::wstring(static_cast<const wchar_t*>(locked.get())));
    else
      report("GlobalLock of the clipboard's text");
  }
  return out;
}

DateTime Win32Platform::now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

static std::string locale_text(LCTYPE what, const char* fallback) {
  wchar_t buf[16] = {};
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, what, buf, 16);
  if (n <= 1) return fallback;
  return narrow(buf, n - 1);
}

std::string Win32Platform::date_separator() { return locale_text(LOCALE_SDATE, "/"); }
std::string Win32Platform::time_separator() { return locale_text(LOCALE_STIME, ":"); }

void Win32Platform::randomize() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const std::uint64_t clock = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  random_.reseed(clock ^ (static_cast<std::uint64_t>(counter.QuadPart) * 0x9E3779B97F4A7C15ull));
}

std::optional<std::string> Win32Platform::to_ansi(const std::string& utf8) { return to_code_page(GetACP(), utf8); }

std::optional<std::string> Win32Platform::from_ansi(const std::string& ansi) { return from_code_page(GetACP(), ansi); }

// The memo files are code page 932 files on every system, a Japanese one or not, and one whose ANSI
// code page is UTF-8 (65001).
std::optional<std::string> Win32Platform::to_cp932(const std::string& utf8) { return to_code_page(932, utf8); }

std::optional<std::string> Win32Platform::from_cp932(const std::string& cp932) { return from_code_page(932, cp932); }

// ---- the end ----

void Win32Platform::end_program() {
  if (ended_) return;
  ended_ = true;
  // From here on the window procedures run no handler of the program; the windows go at once.
  for (WindowPeer* w : windows_) ShowWindow(w->hwnd(), SW_HIDE);
  PostQuitMessage(0);
}

void Win32Platform::end_session(Window& main) {
  if (session_ended_ || ended_) return;
  session_ended_ = true;
  begin_session_end();
  main.system_session_end();
}

void Win32Platform::debug_line(const std::string& text) {
  OutputDebugStringW((L"zel_vazu: " + widen(text) + L"\n").c_str());
}

void Win32Platform::report_unshown(const std::string& text) {
  // Nobody is there to read a box while the session ends; a debugger or a log of debug output can.
  OutputDebugStringW((L"zel_vazu: not shown, the session was ending: " + widen(text) + L"\n").c_str());
}

int Win32Platform::run() {
  MSG msg;
  while (!ended_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got < 0) report("GetMessageW");
    if (got <= 0) break;
    // Tab, arrow keys and Enter move between and press the controls of our windows, as in a dialog.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    bool handled = false;
    if (root) {
      for (WindowPeer* w : windows_) {
        if (w->hwnd() == root && w->wants_dialog_keys()) {
          handled = IsDialogMessageW(root, &msg);
          break;
        }
      }
    }
    if (!handled) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return 0;
}

}  // namespace zel::platform::win32
