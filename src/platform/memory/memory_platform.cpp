#include "platform/memory/memory_platform.h"

#ifdef _WIN32
#include "platform/win32/win32_text.h"
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "picture/codecs/decoders.h"

namespace zel::platform::memory {

using picture::LoadedPicture;
using picture::Pixels;
using toolkit::Bounds;
using toolkit::Control;
using toolkit::ControlPeer;
using toolkit::Kind;
using toolkit::kKeyTab;
using toolkit::kShift;
using toolkit::OptionButton;
using toolkit::PictureHolder;
using toolkit::Prop;
using toolkit::Scale;
using toolkit::Window;

namespace {

#ifdef _WIN32
// Built for Windows (the Win32 writer's tests run the program on this platform there), through the
// system's own conversions: one side is UTF-8, the other a code page named as iconv names it.
std::optional<std::string> convert(const char* to, const char* from, const std::string& in) {
  const auto code_page = [](std::string name) -> unsigned {
    if (name == "UTF-8") return 65001;
    if (name.rfind("CP", 0) == 0) return static_cast<unsigned>(std::stoul(name.substr(2)));
    return 0;
  };
  if (std::string(from) == "UTF-8") return win32::to_code_page(code_page(to), in);
  return win32::from_code_page(code_page(from), in);
}
std::time_t timegm(std::tm* t) { return _mkgmtime(t); }
void gmtime_r(const std::time_t* tt, std::tm* t) { gmtime_s(t, tt); }
#else
// Opening a conversion looks up and loads the system's tables, which costs far more than a short
// conversion: each direction is opened once a thread and brought back to its initial state before use.
iconv_t converter(const char* to, const char* from) {
  struct Open {
    std::map<std::pair<std::string, std::string>, iconv_t> cds;
    ~Open() {
      for (auto& [names, cd] : cds) {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
      }
    }
  };
  thread_local Open open;
  const auto [it, added] = open.cds.try_emplace({to, from}, nullptr);
  if (added) it->second = iconv_open(to, from);
  if (it->second != reinterpret_cast<iconv_t>(-1)) iconv(it->second, nullptr, nullptr, nullptr, nullptr);
  return it->second;
}

std::optional<std::string> convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = converter(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}
#endif

std::string hkey_name(HKey k) { return k == HKEY_CURRENT_USER ? "HKCU" : "HKEY(" + std::to_string(k) + ")"; }

}  // namespace

// A peer that draws nothing; it hands out a handle so the program can name its windows, and brings
// the system's rules of the focus and of window frames to its control. It names its control in the
// platform's table of live handles for as long as it exists (a test may start several programs on
// one platform, and the table may outlive the platform).
class MemoryPeer : public ControlPeer {
 public:
  using Live = std::shared_ptr<LiveHandles>;
  MemoryPeer(MemoryPlatform& sys, Control& control, std::uint32_t handle, Live live)
      : sys_(sys), control_(control), handle_(handle), live_(std::move(live)) {
    live_->controls[handle_] = &control_;
  }
  // The handle goes with the control, and the focus or the foreground it held.
  ~MemoryPeer() override {
    live_->controls.erase(handle_);
    if (live_->calls) live_->calls->forget(handle_);
  }
  MemoryPeer(const MemoryPeer&) = delete;
  MemoryPeer& operator=(const MemoryPeer&) = delete;
  void changed(Prop what) override {
    if (what == Prop::Visible && control_.kind() == Kind::Window)
      sys_.visibility_changed(static_cast<Window&>(control_));
  }
  void focus() override { sys_.focus(control_); }
  std::uint32_t handle() const override { return handle_; }
  // The holder's icon at the small icon size of the platform's dpi now (16 pixels at 96 dpi): one
  // handle per size, as the system gives each size of an icon a handle of its own.
  std::uint32_t picture_handle() const override {
    const auto small_icon = static_cast<std::uint32_t>(Scale(sys_.dpi).pixels(240));
    return handle_ | 0x00100000u | (small_icon << 24);
  }
  int extra_height() const override {
    if (control_.kind() != Kind::Window) return 0;
    const auto it = sys_.extra_height.find(control_.name());
    return it == sys_.extra_height.end() ? 0 : it->second;
  }

 private:
  MemoryPlatform& sys_;
  Control& control_;
  std::uint32_t handle_;
  Live live_;
};

std::int32_t MemoryCalls::Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyIconDataA& data) {
  tray.push_back({dwMessage, data});
  log.push_back("Shell_NotifyIconA");
  const auto key = std::make_pair(data.hWnd, data.uID);
  const bool held = tray_icons_.count(key) != 0;
  switch (dwMessage) {
    case NIM_ADD:
      if (held) return 0;
      if (refuse_adds > 0) {
        --refuse_adds;
        return 0;
      }
      tray_icons_[key] = data;
      if (time_out_adds > 0) {
        --time_out_adds;
        return 0;
      }
      return 1;
    case NIM_MODIFY:
      if (!held) return 0;
      tray_icons_[key] = data;
      return 1;
    case NIM_DELETE:
      return tray_icons_.erase(key) ? 1 : 0;
    default:
      return 0;
  }
}

const NotifyIconDataA* MemoryCalls::tray_icon(std::uint32_t hwnd, std::uint32_t id) const {
  auto it = tray_icons_.find({hwnd, id});
  return it == tray_icons_.end() ? nullptr : &it->second;
}

std::int32_t MemoryCalls::SetWindowPos(std::uint32_t hWnd, std::int32_t hWndInsertAfter, int x, int y, int cx, int cy,
                                       std::uint32_t wFlags) {
  window_pos.push_back({hWnd, hWndInsertAfter, x, y, cx, cy, wFlags});
  log.push_back("SetWindowPos");
  if (hWndInsertAfter == HWND_TOPMOST) topmost_[hWnd] = ++topmost_count_;
  if (hWndInsertAfter == HWND_NOTOPMOST) topmost_.erase(hWnd);
  return 1;
}

bool MemoryCalls::in_front_of(std::uint32_t a, std::uint32_t b) const {
  const auto ta = topmost_.find(a), tb = topmost_.find(b);
  if (ta == topmost_.end()) return false;
  return tb == topmost_.end() || ta->second > tb->second;
}

std::uint32_t MemoryCalls::SetFocus(std::uint32_t hWnd) {
  focus.push_back(hWnd);
  log.push_back("SetFocus");
  const std::uint32_t before = focused_;
  // Refused, as the system refuses it, for a window that is hidden (or in a hidden window).
  return take_focus(hWnd) ? before : 0;
}

bool MemoryCalls::take_focus(std::uint32_t hwnd) {
  if (focusable && !focusable(hwnd)) return false;
  move_focus(hwnd);
  return true;
}

void MemoryCalls::move_focus(std::uint32_t to) {
  const std::uint32_t from = focused_;
  focused_ = to;
  if (from != to && focus_moved) focus_moved(from, to);
}

std::int32_t MemoryCalls::SetForegroundWindow(std::uint32_t hWnd) {
  foreground_calls.push_back(hWnd);
  log.push_back("SetForegroundWindow");
  if (!may_take_foreground) return 0;
  foreground_ = hWnd;
  return 1;
}

std::int32_t MemoryCalls::SystemParametersInfoA(std::uint32_t uAction, std::uint32_t uParam,
                                                const std::string& lpvParam, std::uint32_t fuWinIni) {
  wallpaper.push_back({uAction, uParam, fuWinIni, lpvParam, false});
  log.push_back("SystemParametersInfoA");
  return 1;
}

std::int32_t MemoryCalls::SystemParametersInfoW(std::uint32_t uAction, std::uint32_t uParam,
                                                const std::string& lpvParam, std::uint32_t fuWinIni) {
  wallpaper.push_back({uAction, uParam, fuWinIni, lpvParam, true});
  log.push_back("SystemParametersInfoW");
  return 1;
}

std::int32_t MemoryCalls::RegOpenKeyExA(HKey hKey, const std::string& lpSubKey, std::uint32_t, std::uint32_t,
                                        HKey& phkResult) {
  log.push_back("RegOpenKeyExA");
  reg_log.push_back("open " + lpSubKey);
  if (unopenable_keys.count(lpSubKey)) return 2;  // ERROR_FILE_NOT_FOUND
  phkResult = next_key_++;
  open_keys_[phkResult] = hkey_name(hKey) + "\\" + lpSubKey;
  return 0;
}

std::int32_t MemoryCalls::RegSetValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t, std::uint32_t dwType,
                                         const std::uint8_t* lpData, std::uint32_t cbData) {
  log.push_back("RegSetValueExA");
  reg_log.push_back("set " + lpValueName);
  auto it = open_keys_.find(hKey);
  if (it == open_keys_.end() || dwType != REG_SZ) return 6;  // ERROR_INVALID_HANDLE
  registry[it->second][lpValueName] = std::vector<std::uint8_t>(lpData, lpData + cbData);
  return 0;
}

std::int32_t MemoryCalls::RegQueryValueExA(HKey hKey, const std::string& lpValueName, std::uint32_t& lpType,
                                           std::vector<std::uint8_t>& lpData) {
  log.push_back("RegQueryValueExA");
  reg_log.push_back("query " + lpValueName);
  auto key = open_keys_.find(hKey);
  if (key == open_keys_.end()) return 6;  // ERROR_INVALID_HANDLE
  auto values = registry.find(key->second);
  if (values == registry.end() || !values->second.count(lpValueName)) return 2;  // ERROR_FILE_NOT_FOUND
  lpType = REG_SZ;
  lpData = values->second.at(lpValueName);
  return 0;
}

std::int32_t MemoryCalls::RegCloseKey(HKey hKey) {
  log.push_back("RegCloseKey");
  reg_log.push_back("close");
  return open_keys_.erase(hKey) ? 0 : 6;
}

MemoryPlatform::MemoryPlatform(std::string program_folder) : folder_(std::move(program_folder)) {
  live_->calls = &calls_;
  calls_.focusable = [this](std::uint32_t h) {
    const Control* c = by_handle(h);
    return !c || c->window()->visible();
  };
  calls_.focus_moved = [this](std::uint32_t from, std::uint32_t to) {
    const Control* was = by_handle(from);
    const Control* now = by_handle(to);
    if (was && (!now || now->window() != was->window())) was->window()->user_deactivate();
  };
}

void MemoryPlatform::realize_window(Window& window, WindowRole role) {
  auto give_peer = [this](Control& c) { c.attach(std::make_unique<MemoryPeer>(*this, c, next_handle_++, live_)); };
  give_peer(window);
  for (Control* c : window.controls()) give_peer(*c);
  realized.push_back(&window);
  if (role == WindowRole::Main) main_window = &window;
}

Window* MemoryPlatform::live_main_window() const {
  for (const auto& [handle, control] : live_->controls)
    if (control == main_window) return main_window;
  return nullptr;
}

void MemoryPlatform::end_session() {
  // Windows sends the end once (WM_ENDSESSION after WM_QUERYENDSESSION was agreed to).
  Window* main = live_main_window();
  if (ended || session_ended_ || !main) return;
  session_ended_ = true;
  begin_session_end();
  main->system_session_end();
}

void MemoryPlatform::restart_shell(bool keeps_icons) {
  if (!keeps_icons) calls_.forget_tray_icons();
  Window* main = live_main_window();
  if (ended || !main) return;
  main->system_shell_restarted();
}

bool MemoryPlatform::tray_mouse(std::uint32_t mouse_message, std::uint32_t id) {
  if (ended) return false;
  // The shell looks the icon up by number among those it holds and posts the record's callback
  // message to the record's window.
  for (const auto& [key, record] : calls_.tray_icons()) {
    if (key.second != id) continue;
    // An icon whose window is gone leads nowhere (an earlier program on the same platform).
    Control* target = by_handle(record.hWnd);
    if (!target) continue;
    // A picture holder's window reports WM_MOUSEMOVE as a mouse move at lParam's position: the
    // mouse message is the x.
    if (record.uCallbackMessage == WM_MOUSEMOVE && target->kind() == Kind::PictureHolder) {
      static_cast<PictureHolder*>(target)->user_mouse_move(0, 0, static_cast<std::int16_t>(mouse_message & 0xFFFF),
                                                           static_cast<std::int16_t>(mouse_message >> 16));
    }
    return true;
  }
  return false;
}

PixelArea MemoryPlatform::work_area() { return work.value_or(PixelArea{0, 0, screen.width, screen.height}); }

Control* MemoryPlatform::by_handle(std::uint32_t h) const {
  const auto it = live_->controls.find(h);
  return it == live_->controls.end() ? nullptr : it->second;
}

Control* MemoryPlatform::focused_control() const {
  Control* c = by_handle(calls_.focused());
  return c && c->kind() != Kind::Window ? c : nullptr;
}

void MemoryPlatform::visibility_changed(const Window& w) {
  if (w.visible()) return;
  if (const Control* c = by_handle(calls_.focused()); c && c->window() == &w) calls_.drop_focus();
}

void MemoryPlatform::focus(Control& c) {
  if (!calls_.take_focus(c.handle())) return;
  if (c.kind() == Kind::OptionButton) {
    auto& option = static_cast<OptionButton&>(c);
    if (!option.value()) option.user_click();
  }
}

void MemoryPlatform::press_key(int key, int shift) {
  // The focus in a window itself stands for the control it gives the focus back to.
  Control* at = by_handle(calls_.focused());
  if (!at) return;
  Window& w = *at->window();
  if (at == &w) at = w.focused();
  if (key == kKeyTab) {
    if (Control* next = w.next_tab_stop(at, (shift & kShift) != 0)) next->set_focus();
    return;
  }
  if (at && at->kind() == Kind::OptionButton) static_cast<OptionButton*>(at)->user_arrow(key);
}

std::vector<Monitor> MemoryPlatform::monitors() {
  if (monitor_list.empty()) return {Monitor{0, 0, screen.width, screen.height, true}};
  return monitor_list;
}

bool MemoryPlatform::full_screen_program() {
  if (shell_says_full_screen(shell_state)) return true;
  if (!foreground_window || foreground_window->ours) return false;
  // The window's monitor is the one it overlaps most, as MonitorFromWindow finds it; asked on every
  // tick while a change waits, so without a copy of the list.
  const PixelArea& w = foreground_window->area;
  const auto overlap = [&w](const PixelArea& m) {
    const long long width = std::max(0, std::min(w.right, m.right) - std::max(w.left, m.left));
    const long long height = std::max(0, std::min(w.bottom, m.bottom) - std::max(w.top, m.top));
    return width * height;
  };
  PixelArea monitor{0, 0, screen.width, screen.height};
  long long most = -1;
  for (const Monitor& m : monitor_list) {
    const PixelArea area{m.left, m.top, m.left + m.width, m.top + m.height};
    if (overlap(area) > most) {
      most = overlap(area);
      monitor = area;
    }
  }
  return fills_monitor(w, foreground_window->window_class, foreground_window->title_bar, monitor);
}

void MemoryPlatform::set_monitors(std::vector<Monitor> list) {
  monitor_list = std::move(list);
  for (const Monitor& m : monitor_list) {
    if (m.primary) screen = {m.width, m.height};
  }
}

void MemoryPlatform::change_monitors(std::vector<Monitor> list) {
  set_monitors(std::move(list));
  if (Window* main = live_main_window()) main->system_display_changed();
}

Bounds MemoryPlatform::pixels(const Window& w) const {
  const Scale scale(dpi);
  const Bounds& b = w.bounds();
  return {scale.pixels(b.left), scale.pixels(b.top), scale.pixels(b.width), scale.pixels(b.height)};
}

void MemoryPlatform::run_while_open() {
  if (!while_open) return;
  const auto once = std::move(while_open);
  while_open = nullptr;
  once();
}

MsgResult MemoryPlatform::show_message_box(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                           const std::string& caption) {
  messages.push_back({text, buttons, icon, caption});
  if (while_message_open) {
    const auto hook = while_message_open;  // a copy: the hook may replace itself
    hook(text);
  }
  run_while_open();
  MsgResult r = MsgResult::Ok;
  if (!answers.empty()) {
    r = answers.front();
    answers.pop_front();
  }
  if (buttons == MsgButtons::Ok) r = MsgResult::Ok;
  return r;
}

std::optional<std::uint32_t> MemoryPlatform::show_colour_dialog(std::uint32_t initial) {
  colour_dialog_starts.push_back(initial);
  run_while_open();
  if (colour_answers.empty()) return std::nullopt;
  auto r = colour_answers.front();
  colour_answers.pop_front();
  return r;
}

double MemoryPlatform::rnd() {
  if (!random_values.empty()) {
    const double r = random_values.front();
    random_values.pop_front();
    return r;
  }
  return random_.next();
}

void MemoryPlatform::randomize() {
  ++reseeds;
  // The clock as the seed, plus a count so that two reseeds in one tick still differ in tests too.
  const std::uint64_t secs = (clock.hour * 60 + clock.minute) * 60 + clock.second;
  random_.reseed(secs * 1000 + clock.millisecond + (++ticks_ << 32));
}

std::optional<std::string> MemoryPlatform::to_ansi(const std::string& utf8) {
  return convert(ansi_code_page.c_str(), "UTF-8", utf8);
}

std::optional<std::string> MemoryPlatform::from_ansi(const std::string& ansi) {
  return convert("UTF-8", ansi_code_page.c_str(), ansi);
}

std::optional<std::string> MemoryPlatform::to_cp932(const std::string& utf8) { return convert("CP932", "UTF-8", utf8); }

std::optional<std::string> MemoryPlatform::from_cp932(const std::string& cp932) {
  return convert("UTF-8", "CP932", cp932);
}

namespace {

// A loaded picture that records the size each decoding is asked for.
class RecordedPicture : public LoadedPicture {
 public:
  RecordedPicture(std::unique_ptr<LoadedPicture> picture, std::vector<Size>& decodes)
      : picture_(std::move(picture)), decodes_(decodes) {}
  int width() const override { return picture_->width(); }
  int height() const override { return picture_->height(); }
  bool decode(int want_w, int want_h, Pixels& out) override {
    decodes_.push_back({want_w, want_h});
    return picture_->decode(want_w, want_h, out);
  }
  bool decode_rows(int want_w, int want_h, std::uint32_t background, picture::RowSink& sink) override {
    decodes_.push_back({want_w, want_h});
    return picture_->decode_rows(want_w, want_h, background, sink);
  }

 private:
  std::unique_ptr<LoadedPicture> picture_;
  std::vector<Size>& decodes_;
};

}  // namespace

std::unique_ptr<LoadedPicture> MemoryPlatform::load_picture(const std::string& path) {
  pictures_loaded.push_back(path);
  std::vector<std::uint8_t> bytes;
  if (!files().read(path, bytes)) return nullptr;
  auto picture = picture::codecs::open_picture(std::move(bytes));
  if (!picture) return nullptr;
  return std::make_unique<RecordedPicture>(std::move(picture), decodes);
}

void MemoryPlatform::advance(int seconds) {
  std::tm t{};
  t.tm_year = clock.year - 1900;
  t.tm_mon = clock.month - 1;
  t.tm_mday = clock.day;
  t.tm_hour = clock.hour;
  t.tm_min = clock.minute;
  t.tm_sec = clock.second + seconds;
  const std::time_t tt = timegm(&t);
  gmtime_r(&tt, &t);
  clock.year = t.tm_year + 1900;
  clock.month = t.tm_mon + 1;
  clock.day = t.tm_mday;
  clock.hour = t.tm_hour;
  clock.minute = t.tm_min;
  clock.second = t.tm_sec;
}

}  // namespace zel::platform::memory
