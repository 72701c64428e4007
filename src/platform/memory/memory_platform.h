// The in-memory platform: every system fact is scriptable and every call is recorded, so the
// program's behaviour runs in tests exactly as on the real system. Files are real files in a
// folder of the test's own (paths with "\" are turned into "/"); failures can be injected.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/random.h"

namespace zel::platform::memory {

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
  // to time the rest of the write on its own.
  bool flush_to_disk = true;
  int writes = 0;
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
  // A window is topmost from SetWindowPos with HWND_TOPMOST to one with HWND_NOTOPMOST.
  bool is_topmost(std::uint32_t hwnd) const { return topmost_.count(hwnd) != 0; }
  // The window SetFocus last gave the focus to; 0 before any.
  std::uint32_t focused() const { return focused_; }

  // Every call with its arguments, in order.
  std::vector<TrayCall> tray;
  std::vector<WindowPosCall> window_pos;
  std::vector<std::uint32_t> focus;
  std::vector<WallpaperCall> wallpaper;
  // The registry: "HKCU\key" -> value name -> the bytes stored.
  std::map<std::string, std::map<std::string, std::vector<std::uint8_t>>> registry;
  std::set<std::string> unopenable_keys;  // RegOpenKeyExA fails for these subkeys
  std::vector<std::string> reg_log;       // "open KEY", "set NAME", "close", in order
  // Every call by name, in order.
  std::vector<std::string> log;

 private:
  std::set<std::pair<std::uint32_t, std::uint32_t>> tray_icons_;  // window and number of each icon
  std::set<std::uint32_t> topmost_;
  std::uint32_t focused_ = 0;
  std::map<HKey, std::string> open_keys_;
  HKey next_key_ = 0x100;
};

class MemoryPlatform : public Platform {
 public:
  explicit MemoryPlatform(std::string program_folder);

  Size screen_pixels() override { return screen; }
  int screen_dpi() override { return dpi; }
  std::vector<Monitor> monitors() override;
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
  std::unique_ptr<LoadedPicture> load_picture(const std::string& path) override;
  Files& files() override { return files_; }
  SystemCalls& calls() override { return calls_; }
  void end_program() override { ended = true; }

  // Scripted facts.
  Size screen{1920, 1080};
  // The desk's monitors, the primary first; empty: one monitor, the screen. Set through set_monitors.
  std::vector<Monitor> monitor_list;
  // The desk as the system reports it: the monitors, and the screen the primary one.
  void set_monitors(std::vector<Monitor> list);
  // The desk changes while the program runs: set_monitors, then the main window hears of it as from
  // the system (WM_DISPLAYCHANGE).
  void change_monitors(std::vector<Monitor> list);
  int dpi = 96;  // any scale: 96 at 100 %, 144 at 150 %, 168 at 175 %, 192 at 200 %, ...
  bool another_instance = false;
  std::string clipboard;
  DateTime clock;
  std::string date_sep = "/";
  std::string time_sep = ":";
  // Values rnd() returns next; when empty, the generator's own draws.
  std::deque<double> random_values;
  int reseeds = 0;
  // Answers of the next message boxes (Ok when none is left) and of the colour dialog (Cancel).
  std::deque<MsgResult> answers;
  std::deque<std::optional<std::uint32_t>> colour_answers;

  // Runs once, while the next message box or colour dialog is open, before it is answered (the user
  // taking their time: a test advances the clock and ticks the timer here).
  std::function<void()> while_open;

  // Recorded.
  std::vector<RecordedMessage> messages;
  std::vector<std::uint32_t> colour_dialog_starts;
  std::vector<std::string> pictures_loaded;
  std::vector<Size> decodes;  // the size each decoding of a loaded picture was asked for
  bool ended = false;
  std::vector<Window*> realized;
  Window* main_window = nullptr;  // the one realized as WindowRole::Main

  // Where a backend shows a window at this platform's dpi: its position and size in pixels, each
  // converted on its own.
  Bounds pixels(const Window& w) const;

  PosixFiles& posix_files() { return files_; }
  MemoryCalls& memory_calls() { return calls_; }
  // Advances the clock by whole seconds.
  void advance(int seconds);

 protected:
  void realize_window(Window& window, WindowRole role) override;
  MsgResult show_message_box(const std::string& text, MsgButtons buttons, MsgIcon icon,
                             const std::string& caption) override;
  std::optional<std::uint32_t> show_colour_dialog(std::uint32_t initial) override;

 private:
  void run_while_open();

  std::string folder_;
  PosixFiles files_;
  MemoryCalls calls_;
  Random random_;
  std::uint64_t ticks_ = 0;
  std::uint32_t next_handle_ = 0x1000;
};

}  // namespace zel::platform::memory
