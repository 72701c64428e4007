// The in-memory platform: every system fact is scriptable and every call is recorded, so the
// program's behaviour runs in tests exactly as on the real system. Files are real files in a
// folder of the test's own (paths with "\" are turned into "/"); failures can be injected.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/full_screen.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace zel::platform::memory {

// The system calls behind the file operations, each of which a test may make fail.
enum class FileCall {
  Open,        // a file opened for reading
  Stat,        // its size asked (fstat)
  Read,        // its bytes read
  Create,      // the temporary file of a write created
  Write,       // bytes written to it
  Flush,       // flushed to the disk (fsync)
  Close,       // closed
  Rename,      // renamed over the target
  MakeFolder,  // mkdir
  OpenFolder,  // a folder opened for listing
  NextEntry,   // its next entry read (readdir)
  EntryStat,   // a listed entry's kind asked (stat)
  Exists,      // stat of a path
};

// Real files under a POSIX folder, with injectable failures.
class PosixFiles : public Files {
 public:
  static std::string native(const std::string& path);  // "\" to "/"

  bool read(const std::string& path, std::vector<std::uint8_t>& out) override;
  bool write_replace(const std::string& path, std::span<const std::span<const std::uint8_t>> parts) override;
  bool make_folder(const std::string& path) override;
  std::vector<std::string> list_folder(const std::string& path) override;
  bool exists(const std::string& path) override;

  // Every write fails while set (a full disk, a read-only folder).
  bool fail_writes = false;
  // Writes to these paths fail.
  std::set<std::string> fail_write_paths;
  // Making a folder fails while set (a program folder the user may not write to).
  bool fail_make_folder = false;
  // Called with the folder after every listing, before its names are handed out: what it does to
  // the files happens between the listing and what follows it.
  std::function<void(const std::string&)> after_list;
  // Each file is flushed to the disk before it is renamed over the target; a benchmark clears this
  // to time the rest of the write on its own, a test that fails the calls in turn to run quickly
  // (the flush still counts as a call that may fail).
  bool flush_to_disk = true;
  int writes = 0;
  // Asked before each system call with the call and the program's path it serves (the folder, for
  // a listing's calls): an answer other than 0 is the error (errno) with which the call fails
  // instead of being made.
  std::function<int(FileCall, const std::string&)> fault;

 private:
  // True, with errno set, when the test makes this call fail.
  bool injected(FileCall call, const std::string& path) const;
};

struct RecordedMessage {
  std::string text;
  MsgButtons buttons;
  MsgIcon icon;
  std::string caption;
};

struct TrayCall {
  std::uint32_t message;
  NotifyIconDataA data;
};

struct WindowPosCall {
  std::uint32_t hwnd;
  std::int32_t insert_after;
  int x, y, cx, cy;
  std::uint32_t flags;
};

struct WallpaperCall {
  std::uint32_t action, param, flags;
  std::string path;  // as handed over
  bool wide;
};

class MemoryCalls : public SystemCalls {
 public:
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

  // What the calls left behind, as the program would read it back from the system.
  // An icon is in the tray from NIM_ADD to NIM_DELETE of its window and number.
  bool tray_icon_present() const { return !tray_icons_.empty(); }
  // The record the shell holds for an icon (as added, then modified); nullptr when it holds none.
  const NotifyIconDataA* tray_icon(std::uint32_t hwnd, std::uint32_t id = 1) const;
  // The icons the shell holds, by window and number.
  const std::map<std::pair<std::uint32_t, std::uint32_t>, NotifyIconDataA>& tray_icons() const { return tray_icons_; }

  // The shell's rules, as Windows keeps them. An icon is added once: NIM_ADD of an icon the shell
  // holds fails (Windows and Wine refuse the duplicate); NIM_MODIFY and NIM_DELETE fail for an icon
  // it does not hold. A shell still starting at sign-in refuses the next `refuse_adds` adds and
  // keeps nothing; a busy one lets the next `time_out_adds` adds time out: the call fails, and the
  // shell adds the icon all the same when it gets to it.
  int refuse_adds = 0;
  int time_out_adds = 0;
  // The shell restarted: the icons it held are gone.
  void forget_tray_icons() { tray_icons_.clear(); }
  // A window is topmost from SetWindowPos with HWND_TOPMOST to one with HWND_NOTOPMOST.
  bool is_topmost(std::uint32_t hwnd) const { return topmost_.count(hwnd) != 0; }
  // Whether window a stands in front of window b, as the system orders topmost windows: a topmost
  // one in front of any other, and of two topmost ones the one last made so (SetWindowPos with
  // HWND_TOPMOST brings a window to the front of them, topmost already or not).
  bool in_front_of(std::uint32_t a, std::uint32_t b) const;
  // The window or control that has the keyboard focus: the last that SetFocus or a control's peer
  // gave it to; 0 before any, and after the window holding it was hidden.
  std::uint32_t focused() const { return focused_; }
  // The window in the foreground: the last that SetForegroundWindow brought there; 0 before any.
  std::uint32_t foreground() const { return foreground_; }
  // Whether SetForegroundWindow is granted: the program had the user's last input (a click on its
  // tray icon). A test clears it to be the user working in another program.
  bool may_take_foreground = true;

  // The system's rule, which the platform gives: whether a handle may take the focus (not while its
  // window is hidden). Everything may when unset.
  std::function<bool(std::uint32_t)> focusable;
  // The focus given through a control's peer rather than by a call of the program; false, and the
  // focus where it was, when refused.
  bool take_focus(std::uint32_t hwnd);
  // The window holding the focus was hidden, or the user went to another program: the focus goes.
  void drop_focus() { move_focus(0); }
  // Told of every move of the focus, from one handle to another (0: none).
  std::function<void(std::uint32_t from, std::uint32_t to)> focus_moved;
  // A window or control is gone: so is the focus or the foreground it held.
  void forget(std::uint32_t hwnd) {
    if (focused_ == hwnd) focused_ = 0;
    if (foreground_ == hwnd) foreground_ = 0;
  }

  // Every call with its arguments, in order.
  std::vector<TrayCall> tray;
  std::vector<WindowPosCall> window_pos;
  std::vector<std::uint32_t> focus;
  std::vector<std::uint32_t> foreground_calls;
  std::vector<WallpaperCall> wallpaper;
  // The registry: "HKCU\key" -> value name -> the bytes stored.
  std::map<std::string, std::map<std::string, std::vector<std::uint8_t>>> registry;
  std::set<std::string> unopenable_keys;  // RegOpenKeyExA fails for these subkeys
  std::vector<std::string> reg_log;       // "open KEY", "set NAME", "close", in order
  // Every call by name, in order.
  std::vector<std::string> log;

 private:
  std::map<std::pair<std::uint32_t, std::uint32_t>, NotifyIconDataA> tray_icons_;  // by window and number
  void move_focus(std::uint32_t to);
  std::map<std::uint32_t, std::uint64_t> topmost_;  // by window: the count of its last HWND_TOPMOST
  std::uint64_t topmost_count_ = 0;
  std::uint32_t focused_ = 0;
  std::uint32_t foreground_ = 0;
  std::map<HKey, std::string> open_keys_;
  HKey next_key_ = 0x100;
};

// The controls by handle while their peers exist, shared between the platform and the peers: a
// peer may outlive its platform, and then has no system left to tell that its handle went.
struct LiveHandles {
  std::map<std::uint32_t, toolkit::Control*> controls;
  MemoryCalls* calls = nullptr;  // null once the platform is gone
};

class MemoryPlatform : public Platform {
 public:
  explicit MemoryPlatform(std::string program_folder);
  ~MemoryPlatform() override { live_->calls = nullptr; }
  MemoryPlatform(const MemoryPlatform&) = delete;
  MemoryPlatform& operator=(const MemoryPlatform&) = delete;

  Size screen_pixels() override { return screen; }
  PixelArea work_area() override;
  int screen_dpi() override { return dpi; }
  std::vector<Monitor> monitors() override;
  bool wallpaper_spans() override { return windows_8_or_later; }
  bool full_screen_program() override;
  std::string program_folder() override { return folder_; }
  bool earlier_instance() override { return another_instance; }
  void set_clipboard_text(const std::string& text) override { clipboard = text; }
  std::string clipboard_text() override { return clipboard; }
  DateTime now() override { return clock; }
  std::string date_separator() override { return date_sep; }
  std::string time_separator() override { return time_sep; }
  double rnd() override;
  void randomize() override;
  std::optional<std::string> to_ansi(const std::string& utf8) override;
  std::optional<std::string> from_ansi(const std::string& ansi) override;
  std::optional<std::string> to_cp932(const std::string& utf8) override;
  std::optional<std::string> from_cp932(const std::string& cp932) override;
  std::unique_ptr<picture::LoadedPicture> load_picture(const std::string& path) override;
  Files& files() override { return other_files_ ? *other_files_ : files_; }
  SystemCalls& calls() override { return calls_; }
  void end_program() override { ended = true; }
  void debug_line(const std::string& text) override { debug_output.push_back(text); }

  // Scripted facts.
  Size screen{1920, 1080};
  // The part of the screen the taskbar leaves to windows, in the screen's pixels; the whole screen
  // when unset (no taskbar, or one that hides itself).
  std::optional<PixelArea> work;
  // The system's frames and captions, thicker than the layout counts on, made these windows (by
  // name) taller than their bounds say by so many pixels, added at the top (Window::extra_height).
  std::map<std::string, int> extra_height;
  // The desk's monitors, the primary first; empty: one monitor, the screen. Set through set_monitors.
  std::vector<Monitor> monitor_list;
  // The desk as the system reports it: the monitors, and the screen the primary one.
  void set_monitors(std::vector<Monitor> list);
  // The desk changes while the program runs: set_monitors, then the main window hears of it as from
  // the system (WM_DISPLAYCHANGE).
  void change_monitors(std::vector<Monitor> list);
  // The system's version: Windows 7 (several monitors' wallpaper tiled from the primary's corner)
  // unless a test says Windows 8 or later (spanned over the desk's bounding box).
  bool windows_8_or_later = false;
  // The shell's word on the user, as SHQueryUserNotificationState gives it.
  ShellState shell_state = ShellState::AcceptsNotifications;
  // The foreground window of another program (or, `ours`, of this one): its rectangle in the desk's
  // pixels, its class, and whether it has a title bar. None: the desktop is in front.
  struct ForegroundWindow {
    PixelArea area;
    std::string window_class;
    bool ours = false;
    bool title_bar = false;
  };
  std::optional<ForegroundWindow> foreground_window;
  int dpi = 96;  // any scale: 96 at 100 %, 144 at 150 %, 168 at 175 %, 192 at 200 %, ...
  bool another_instance = false;
  std::string clipboard;
  DateTime clock;
  std::string date_sep = "/";
  std::string time_sep = ":";
  // The system's ANSI code page by its iconv name: a Japanese system's unless a test says otherwise.
  std::string ansi_code_page = "CP932";
  // Values rnd() returns next; when empty, the generator's own draws.
  std::deque<double> random_values;
  int reseeds = 0;
  // Answers of the next message boxes (Ok when none is left) and of the colour dialog (Cancel).
  std::deque<MsgResult> answers;
  std::deque<std::optional<std::uint32_t>> colour_answers;

  // Runs once, while the next message box or colour dialog is open, before it is answered (the user
  // taking their time: a test advances the clock and ticks the timer here).
  std::function<void()> while_open;

  // Runs while each message box is open, with its text, before it is answered and before
  // while_open (the system's events arriving behind a box: a test ends the session here).
  std::function<void(const std::string& text)> while_message_open;

  // The system's events, delivered to the main window as the system delivers them; nothing once the
  // program has ended.
  // The session ends (sign-out, shutdown): from now on no box opens.
  void end_session();
  // The shell's taskbar is created again ("TaskbarCreated"): after a restart of the shell, which
  // has lost the icons; or, with keeps_icons, after a change of the display's scale or a remote
  // session's connection, while the icons are still there.
  void restart_shell(bool keeps_icons = false);
  // The shell reports a mouse message over the tray icon of this number, as Windows does: to the
  // window the icon's record names, with the record's callback message, the mouse message in
  // lParam. False when the shell holds no such icon or no window of the program is there.
  bool tray_mouse(std::uint32_t mouse_message, std::uint32_t id = 1);

  // Recorded.
  std::vector<RecordedMessage> messages;
  std::vector<std::uint32_t> colour_dialog_starts;
  std::vector<std::string> pictures_loaded;
  std::vector<Size> decodes;  // the size each decoding of a loaded picture was asked for
  bool ended = false;
  std::vector<std::string> debug_output;
  std::vector<toolkit::Window*> realized;
  toolkit::Window* main_window = nullptr;  // the one realized as WindowRole::Main

  // Where a backend shows a window at this platform's dpi: its position and size in pixels, each
  // converted on its own.
  toolkit::Bounds pixels(const toolkit::Window& w) const;

  PosixFiles& posix_files() { return files_; }
  // The program's files through another writer from now on (a test of the Win32 writer runs the
  // program on this platform with it); it must outlive the platform's use of it.
  void use_files(Files& files) { other_files_ = &files; }
  MemoryCalls& memory_calls() { return calls_; }
  // Advances the clock by whole seconds.
  void advance(int seconds);

  // A key the system handles for the window holding the focus, as it handles a dialog's keys: Tab
  // (with kShift, backward) moves the focus to the window's next tab stop; an arrow key goes to the
  // focused option button. Other keys, or no focus, do nothing.
  void press_key(int key, int shift = 0);
  // The control of a realized window whose handle has the focus; nullptr when a window itself or
  // nothing has it.
  toolkit::Control* focused_control() const;
  // The user clicks into another program: the window that held the focus is no longer active.
  void switch_to_other_program() { calls_.drop_focus(); }

 protected:
  void realize_window(toolkit::Window& window, WindowRole role) override;
  MsgResult show_message_box(const std::string& text, MsgButtons buttons, MsgIcon icon,
                             const std::string& caption) override;
  std::optional<std::uint32_t> show_colour_dialog(std::uint32_t initial) override;

 private:
  friend class MemoryPeer;
  void run_while_open();
  // The main window while its peer lasts (a test may start several programs on one platform).
  toolkit::Window* live_main_window() const;
  // The rules a peer brings to the system: a hidden window drops the focus, a hidden one cannot take
  // it, and an option button that is not selected takes it as a click (as Windows sends BN_CLICKED
  // to the parent of a radio button that gains the focus unselected). A window whose focus goes
  // elsewhere than to itself or its controls is deactivated.
  void visibility_changed(const toolkit::Window& w);
  void focus(toolkit::Control& c);
  // The control of a realized window (or the window) with this handle, while its peer lasts;
  // nullptr when none.
  toolkit::Control* by_handle(std::uint32_t h) const;

  std::string folder_;
  PosixFiles files_;
  Files* other_files_ = nullptr;
  MemoryCalls calls_;
  Random random_;
  std::uint64_t ticks_ = 0;
  std::uint32_t next_handle_ = 0x1000;
  bool session_ended_ = false;
  std::shared_ptr<LiveHandles> live_ = std::make_shared<LiveHandles>();
};

}  // namespace zel::platform::memory
