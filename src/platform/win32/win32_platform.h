// The Win32 backend: the program's platform on the real Windows API (the product).
//
// All of its state lives in one Win32Platform object that WinMain creates; the window procedures
// reach it through the windows they serve. UI calls use the wide API; the system calls the program
// makes by their ANSI names are made as named (win32_calls.cpp).
#pragma once

#include "platform/handle_values.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::platform::win32 {

class WindowPeer;

// The program's 32-bit handle of a window, icon or key (see platform/handle_values.h); 0, which every call
// refuses, for a handle with more than 32 significant bits.
inline std::uint32_t to_handle(const void* h) { return program_handle(reinterpret_cast<std::intptr_t>(h)).value_or(0); }
template <class H>
H from_handle(std::uint32_t h) {
  return reinterpret_cast<H>(system_handle(h));
}

// The system calls behind the file operations, each of which a test may make fail.
enum class Win32FileCall {
  Open,        // a file opened for reading (CreateFileW)
  Size,        // its size asked (GetFileSizeEx)
  Read,        // its bytes read (ReadFile)
  Create,      // the temporary file of a write created (CreateFileW)
  Write,       // bytes written to it (WriteFile)
  Flush,       // flushed to the disk (FlushFileBuffers)
  Replace,     // moved over the target (MoveFileExW)
  Probe,       // the target opened to learn why a replacement was denied (only after a denial)
  MakeFolder,  // CreateDirectoryW
  List,        // a folder's listing begun (FindFirstFileExW)
  NextEntry,   // its next entry read (FindNextFileW)
  Exists,      // a path's attributes asked (GetFileAttributesW)
};

class Win32Files : public Files {
 public:
  bool read(const std::string& path, std::vector<std::uint8_t>& out) override;
  // A file of at most `limit` bytes; false for a larger one. Memory that cannot be had for it
  // throws std::bad_alloc.
  bool read_up_to(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t limit);
  bool write_replace(const std::string& path, std::span<const std::span<const std::uint8_t>> parts) override;
  bool make_folder(const std::string& path) override;
  std::vector<std::string> list_folder(const std::string& path) override;
  bool exists(const std::string& path) override;

  // How many times the last write_replace tried to put the new file in place (the crash trials
  // read it).
  int replace_attempts = 0;
  // The error of its last failed attempt.
  std::uint32_t replace_error = 0;
  // Asked before each system call with the call and the program's path it serves (the folder, for
  // a listing's calls): an answer other than 0 is the error (as GetLastError gives it) with which
  // the call fails instead of being made.
  std::function<std::uint32_t(Win32FileCall, const std::string&)> fault;

 private:
  // True, with the last error set, when the test makes this call fail.
  bool injected(Win32FileCall call, const std::string& path) const;
};

class Win32Platform;

class Win32Calls : public SystemCalls {
 public:
  explicit Win32Calls(Win32Platform& p) : platform_(p) {}
  std::int32_t Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyIconDataA& data) override;
  std::int32_t SetWindowPos(std::uint32_t hWnd, std::int32_t hWndInsertAfter, int x, int y, int cx, int cy,
                            std::uint32_t wFlags) override;
  std::uint32_t SetFocus(std::uint32_t hWnd) override;
  std::int32_t SetForegroundWindow(std::uint32_t hWnd) override;
  std::int32_t SystemParametersInfoA(std::uint32_t uAction, std::uint32_t uParam, const std::string& lpvParam,
                                     std::uint32_t fuWinIni) override;
  std::int32_t SystemParametersInfoW(std::uint32_t uAction, std::uint32_t uParam, const std::string& lpvParam,
                                     std::uint32_t fuWinIni) override;
  std::int32_t RegOpenKeyExA(HKey hKey, const std::string& lpSubKey, std::uint32_t ulOptions, std::uint32_t samDesired,
                             HKey& phkResult) override;
  std::int32_t RegSetValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t Reserved, std::uint32_t dwType,
                              const std::uint8_t* lpData, std::uint32_t cbData) override;
  std::int32_t RegQueryValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t& lpType,
                                std::vector<std::uint8_t>& lpData) override;
  std::int32_t RegCloseKey(HKey hKey) override;

 private:
  Win32Platform& platform_;
};

class Win32Platform : public Platform {
 public:
  explicit Win32Platform(HINSTANCE instance);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Size screen_pixels() override;
  PixelArea work_area() override;
  // Every monitor of the desk in its own (physical) pixels, the program being per-monitor aware.
  std::vector<Monitor> monitors() override;
  bool wallpaper_spans() override;
  // The shell's word (SHQueryUserNotificationState), then the foreground window's place.
  bool full_screen_program() override;
  // The primary monitor's dpi as it is now: the screen the program places its windows on.
  int screen_dpi() override;
  std::string program_folder() override;
  bool earlier_instance() override;
  void set_clipboard_text(const std::string& text) override;
  std::string clipboard_text() override;
  DateTime now() override;
  std::string date_separator() override;
  std::string time_separator() override;
  double rnd() override { return random_.next(); }
  void randomize() override;
  std::optional<std::string> to_ansi(const std::string& utf8) override;
  std::optional<std::string> from_ansi(const std::string& ansi) override;
  std::optional<std::string> to_cp932(const std::string& utf8) override;
  std::optional<std::string> from_cp932(const std::string& cp932) override;
  std::unique_ptr<picture::LoadedPicture> load_picture(const std::string& path) override;
  Files& files() override { return files_; }
  SystemCalls& calls() override { return calls_; }
  void end_program() override;
  void debug_line(const std::string& text) override;

  // Runs the message loop until end_program; returns the exit code.
  int run();

  // For the peers.
  HINSTANCE instance() const { return instance_; }
  // Registers a window class of the program's, once for its name; it stays registered as long as
  // the platform.
  void register_class(const WNDCLASSEXW& wc);
  // The peers of the program's top-level windows are registered while their windows exist: the
  // platform hides them when the program ends, lets them take the dialog keys and has its boxes
  // owned by them.
  void register_window(WindowPeer& window);
  void unregister_window(WindowPeer& window);
  // The window the program realized as its main one: it hears that the session ends and that the
  // shell came back. nullptr before it is realized and after it is gone.
  WindowPeer* main_window() const { return main_window_; }
  bool ended() const { return ended_; }
  // The program is per-monitor aware (see the manifest): every window has the dpi of the monitor
  // it stands on, and its controls, fonts and icons follow it to another. On systems without
  // per-monitor scaling (before Windows 8.1, or Wine) every dpi below is the system's one.
  int system_dpi() const { return dpi_; }
  int window_dpi(HWND hwnd) const;
  // The dpi of the monitor a rectangle lies on most.
  int dpi_at(const RECT& r) const;
  // GetSystemMetrics as the system answers at a dpi (icon sizes, frames).
  int metric(int index, int dpi) const;
  // The outer rectangle of a window with this client rectangle, frames and caption drawn at a dpi.
  void adjust_window_rect(RECT& r, DWORD style, DWORD ex_style, int dpi) const;
  // A font of the program's at a dpi; made once, kept until the end.
  HFONT font(const toolkit::Font& f, int dpi);
  // An icon resource at a size in pixels; a size the file lacks is made from a larger image.
  HICON icon(const std::string& name, int size);
  HBRUSH brush(COLORREF c);
  static COLORREF resolve_colour(std::uint32_t colour);
  UINT taskbar_created_message() const { return taskbar_created_; }
  // The session ends (WM_ENDSESSION to the main window): from now on no box opens, and the main
  // window hears of it once.
  void end_session(toolkit::Window& main);

 protected:
  void realize_window(toolkit::Window& window, WindowRole role) override;
  MsgResult show_message_box(const std::string& text, MsgButtons buttons, MsgIcon icon,
                             const std::string& caption) override;
  std::optional<std::uint32_t> show_colour_dialog(std::uint32_t initial) override;
  void report_unshown(const std::string& text) override;

 private:
  HWND modal_owner() const;

  HINSTANCE instance_;
  int dpi_ = 96;
  bool ended_ = false;
  bool session_ended_ = false;
  KernelHandle instance_mutex_;
  UINT taskbar_created_ = 0;
  WindowPeer* main_window_ = nullptr;
  std::vector<WindowPeer*> windows_;
  Win32Files files_;
  Win32Calls calls_;
  Random random_;
  COLORREF custom_colours_[16] = {};
  std::map<std::string, FontHandle> fonts_;
  std::map<std::pair<std::string, int>, IconHandle> icons_;
  std::map<COLORREF, BrushHandle> brushes_;
  std::map<std::wstring, WindowClass> classes_;

  // The per-monitor scaling functions of Windows 10 (user32) and 8.1 (shcore) and the icon scaler
  // of the common controls, looked up once: the program runs where they are missing too.
  struct DpiCalls;
  std::unique_ptr<DpiCalls> dpi_calls_;
  ModuleHandle shcore_;
};

}  // namespace zel::platform::win32
