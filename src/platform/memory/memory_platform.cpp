#include "platform/memory/memory_platform.h"

#include <iconv.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/codecs/decoders.h"

namespace zel::platform::memory {

namespace {

// A peer that draws nothing; it hands out a handle so the program can name its windows.
class MemoryPeer : public ControlPeer {
 public:
  explicit MemoryPeer(std::uint32_t handle) : handle_(handle) {}
  void changed(Prop) override {}
  std::uint32_t handle() const override { return handle_; }
  std::uint32_t picture_handle() const override { return handle_ | 0x00100000u; }

 private:
  std::uint32_t handle_;
};

std::optional<std::string> convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

std::string hkey_name(HKey k) { return k == HKEY_CURRENT_USER ? "HKCU" : "HKEY(" + std::to_string(k) + ")"; }

}  // namespace

std::int32_t MemoryCalls::Shell_NotifyIconA(std::uint32_t dwMessage, const NotifyIconDataA& data) {
  tray.push_back({dwMessage, data});
  log.push_back("Shell_NotifyIconA");
  if (dwMessage == NIM_ADD) tray_icons_.insert({data.hWnd, data.uID});
  if (dwMessage == NIM_DELETE) tray_icons_.erase({data.hWnd, data.uID});
  return 1;
}

std::int32_t MemoryCalls::SetWindowPos(std::uint32_t hWnd, std::int32_t hWndInsertAfter, int x, int y, int cx, int cy,
                                       std::uint32_t wFlags) {
  window_pos.push_back({hWnd, hWndInsertAfter, x, y, cx, cy, wFlags});
  log.push_back("SetWindowPos");
  if (hWndInsertAfter == HWND_TOPMOST) topmost_.insert(hWnd);
  if (hWndInsertAfter == HWND_NOTOPMOST) topmost_.erase(hWnd);
  return 1;
}

std::uint32_t MemoryCalls::SetFocus(std::uint32_t hWnd) {
  focus.push_back(hWnd);
  log.push_back("SetFocus");
  const std::uint32_t before = focused_;
  focused_ = hWnd;
  return before;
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

MemoryPlatform::MemoryPlatform(std::string program_folder) : folder_(std::move(program_folder)) {}

void MemoryPlatform::realize_window(Window& window, WindowRole role) {
  window.attach(std::make_unique<MemoryPeer>(next_handle_++));
  for (Control* c : window.controls()) c->attach(std::make_unique<MemoryPeer>(next_handle_++));
  realized.push_back(&window);
  if (role == WindowRole::Main) main_window = &window;
}

std::vector<Monitor> MemoryPlatform::monitors() {
  if (monitor_list.empty()) return {Monitor{0, 0, screen.width, screen.height, true}};
  return monitor_list;
}

void MemoryPlatform::set_monitors(std::vector<Monitor> list) {
  monitor_list = std::move(list);
  for (const Monitor& m : monitor_list) {
    if (m.primary) screen = {m.width, m.height};
  }
}

void MemoryPlatform::change_monitors(std::vector<Monitor> list) {
  set_monitors(std::move(list));
  if (main_window) main_window->system_display_changed();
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

std::optional<std::string> MemoryPlatform::to_ansi(const std::string& utf8) { return convert("CP932", "UTF-8", utf8); }

std::optional<std::string> MemoryPlatform::from_ansi(const std::string& ansi) {
  return convert("UTF-8", "CP932", ansi);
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

 private:
  std::unique_ptr<LoadedPicture> picture_;
  std::vector<Size>& decodes_;
};

}  // namespace

std::unique_ptr<LoadedPicture> MemoryPlatform::load_picture(const std::string& path) {
  pictures_loaded.push_back(path);
  std::vector<std::uint8_t> bytes;
  if (!files_.read(path, bytes)) return nullptr;
  auto picture = codecs::open_picture(std::move(bytes));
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
