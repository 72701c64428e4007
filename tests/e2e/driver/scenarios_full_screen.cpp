// The timed change behind a full-screen program: a borderless window of another process covering
// the screen in the foreground, as a game or a video player shows it.
#include <string>

#include "run.h"

using namespace e2e;

namespace {

LRESULT CALLBACK cover_procedure(HWND h, UINT message, WPARAM w, LPARAM l) { return DefWindowProcW(h, message, w, l); }

// A window of the driver's over the whole screen, topmost and in the foreground, until it is closed.
class FullScreenWindow {
 public:
  FullScreenWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = cover_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = L"e2e.FullScreen";
    RegisterClassExW(&wc);
    const Screen s;
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"full screen", WS_POPUP | WS_VISIBLE, 0, 0, s.w, s.h,
                            nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~FullScreenWindow() { close(); }
  FullScreenWindow(const FullScreenWindow&) = delete;
  FullScreenWindow& operator=(const FullScreenWindow&) = delete;

  // Asks for the foreground; true once the window has it.
  bool in_front() const {
    if (GetForegroundWindow() != hwnd_) SetForegroundWindow(hwnd_);
    return hwnd_ && GetForegroundWindow() == hwnd_;
  }
  bool has_foreground() const { return hwnd_ && GetForegroundWindow() == hwnd_; }
  void close() {
    if (hwnd_) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }

 private:
  HWND hwnd_ = nullptr;
};

// The colour in the middle of the wallpaper bitmap; 0xFFFFFFFF when it cannot be read.
std::uint32_t middle_colour(const Run& r) {
  Bitmap b;
  if (!b.load(r.data(L"zel_vazu.bmp")) || b.width <= 0 || b.height <= 0) return 0xFFFFFFFF;
  return b.pixel(b.width / 2, b.height / 2);
}

bool red_or_blue(std::uint32_t c) { return near_colour(c, kRed) || near_colour(c, kBlue); }

// The earlier run's settings (the layout): the timed change on at one minute, red and blue fitted
// to the screen. The full-screen window comes first; the start's change runs behind it all the
// same. The timed change that falls due is held while the window stays in front, past its minute,
// and runs within a few seconds of the window's closing.
void full_screen(Run& r) {
  FullScreenWindow cover;
  check(eventually([&] { return cover.in_front(); }), "a borderless window of the screen's size is in the foreground");
  if (!r.start() || !r.find_windows()) return;
  std::uint32_t first = 0xFFFFFFFF;
  const bool started_change = eventually([&] { return red_or_blue(first = middle_colour(r)); });
  check(started_change, "the start's change runs behind the full-screen window (" + hex(first) + ")");
  const Stamp started = stamp(r.data(L"zel_vazu.bmp"));
  check(eventually([&] { return cover.in_front(); }), "the full-screen window is still in the foreground");

  // The countdown: "少しです" once a minute is counted, then the due minute starts the count again.
  const std::string almost = "壁紙チェンジまであと少しです", full = "壁紙チェンジまであと1分";
  const bool due = eventually([&] { return text(r.dlg("Label2")) == almost; }, 130000) &&
                   eventually([&] { return text(r.dlg("Label2")) == full; }, 70000);
  if (!check(due, "a timed change falls due (" + text(r.dlg("Label2")) + ")")) return;
  check(cover.has_foreground(), "the full-screen window is in front at the due minute");
  const bool changed = eventually([&] { return !(stamp(r.data(L"zel_vazu.bmp")) == started); }, 3000);
  check(!changed, "no change behind the full-screen window past the due minute");
  check(text(r.dlg("Label2")) == full, "the countdown shows the interval again (" + text(r.dlg("Label2")) + ")");

  cover.close();
  check(eventually([&] { return !(stamp(r.data(L"zel_vazu.bmp")) == started); }, 5000),
        "the held change runs within seconds of the window's closing");
  std::uint32_t next = first;
  const bool other =
      eventually([&] { return red_or_blue(next = middle_colour(r)) && !near_colour(next, first); }, 5000);
  check(other, "the next picture (" + hex(first) + ", then " + hex(next) + ")");
  r.quit(false);
}

ScenarioRegistration reg_full_screen(L"full_screen", full_screen);

}  // namespace
