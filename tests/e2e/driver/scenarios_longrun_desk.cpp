// The long run on a desk of two monitors (Xorg's dummy driver, Wine on the bare root): 300
// change-nows, each composing the picture for both monitors into one bitmap covering the desk, with
// display changes made through Windows among them; the program's objects, handles and committed
// memory stay flat.
#include <algorithm>
#include <string>

#include "run.h"

using namespace e2e;

namespace {

// The desk's bounding box, as the bitmap covers it.
RECT desk_box() {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
          GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
          GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// The primary monitor to width x height, through Windows.
bool set_primary(int width, int height) {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  return ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL;
}

// The bitmap covers the desk and the primary monitor's middle shows `want`: bitmap pixel (w/2, h/2)
// where the primary stands at the bitmap's origin (tiled, Windows 7), that pixel moved by the
// primary's place in the desk's bounding box where the bitmap is spanned (Windows 8 and later). Only the header and
// that pixel are read: the desk's bitmap is 10 MB, read hundreds of times.
bool bitmap_shows(const Run& r, std::uint32_t want, std::uint32_t& seen) {
  static const bool spans = system_spans();
  const RECT box = desk_box();
  const int pw = GetSystemMetrics(SM_CXSCREEN), ph = GetSystemMetrics(SM_CYSCREEN);
  HANDLE f = CreateFileW(r.data(L"zel_vazu.bmp").c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::uint8_t h[54] = {}, px[3] = {};
  DWORD got = 0;
  const auto le32 = [&h](int k) {
    return static_cast<std::int32_t>(h[k] | h[k + 1] << 8 | h[k + 2] << 16 |
                                     static_cast<std::uint32_t>(h[k + 3]) << 24);
  };
  bool ok = ReadFile(f, h, sizeof h, &got, nullptr) && got == sizeof h && h[0] == 'B' && h[1] == 'M' &&
            le32(18) == box.right - box.left && le32(22) == box.bottom - box.top;
  if (ok) {
    const LONGLONG stride = (static_cast<LONGLONG>(le32(18)) * 3 + 3) & ~3LL;
    LARGE_INTEGER at;
    const int x = pw / 2 - (spans ? box.left : 0), y = ph / 2 - (spans ? box.top : 0);
    at.QuadPart = le32(10) + stride * (le32(22) - 1 - y) + x * 3;
    ok = SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && ReadFile(f, px, 3, &got, nullptr) && got == 3;
  }
  CloseHandle(f);
  return ok && near_colour(seen = (static_cast<std::uint32_t>(px[2]) << 16) | (px[1] << 8) | px[0], want);
}

// Two pictures, a_red.bmp and b_blue.jpg (tests/e2e/layouts/robust_longrun_monitors_2.sh), on a
// 1920x1080 primary with a 1280x1024 monitor left of it. The counts are taken after 50 changes and
// after the 300th, both on the desk of the start; between them the primary goes to 1600x1200 and
// back twice, each time composed again.
void robust_longrun_monitors_2(Run& r) {
  constexpr int kWarmUp = 50, kChanges = 300;
  if (!check(eventually([] { return GetSystemMetrics(SM_CMONITORS) == 2; }, 20000), "Windows sees 2 monitors")) return;
  const int start_w = GetSystemMetrics(SM_CXSCREEN), start_h = GetSystemMetrics(SM_CYSCREEN);
  if (!start_first(r) || !r.open_dialog()) return;
  note("desk " + rect_text(desk_box()) + "; after the start: " + usage(r.program.pi.hProcess).text());
  Usage warm;
  bool steady = true;
  int display_changes = 0;
  for (int k = 1; k <= kChanges && steady; ++k) {
    // The start showed b_blue.jpg (position 1); change k shows a_red.bmp when k is odd.
    const std::uint32_t want = k % 2 ? kRed : kBlue;
    std::uint32_t seen = 0;
    steady = change_now(r) && eventually([&] { return bitmap_shows(r, want, seen); });
    if (!steady) note("change " + std::to_string(k) + ": the bitmap shows " + hex(seen) + ", wanted " + hex(want));
    if (k == kWarmUp) note("after " + std::to_string(k) + " changes: " + (warm = usage(r.program.pi.hProcess)).text());
    // Among the changes the primary monitor changes its size and back: the picture of change k is
    // composed again for each desk.
    if (steady && k > kWarmUp && k < kChanges && k % 50 == 0) {
      const bool away = (k / 50) % 2 == 0;
      steady = check(away ? set_primary(1600, 1200) : set_primary(start_w, start_h),
                     std::string("the primary monitor goes to ") + (away ? "1600x1200" : "its size of the start")) &&
               eventually([&] { return bitmap_shows(r, want, seen); }, 10000);
      ++display_changes;
      if (!steady) note("after the display change at " + std::to_string(k) + " the bitmap does not cover the desk");
    }
  }
  check(steady && r.program.running() && !find_message_box(r.pid()),
        std::to_string(kChanges) + " changes and " + std::to_string(display_changes) +
            " display changes, each finished with the bitmap covering the desk and alternating between the pictures");
  check(GetSystemMetrics(SM_CXSCREEN) == start_w && GetSystemMetrics(SM_CYSCREEN) == start_h,
        "the desk is the start's again for the last count");
  const Usage end = usage(r.program.pi.hProcess);
  note("after " + std::to_string(kChanges) + " changes: " + end.text());
  // 250 changes between the two counts: a leak of anything per change shows as hundreds.
  if (warm.gdi || warm.user) {
    check(end.gdi <= warm.gdi + 5 && end.user <= warm.user + 5,
          "no growth of GDI and USER objects (" + std::to_string(warm.gdi) + " -> " + std::to_string(end.gdi) + ", " +
              std::to_string(warm.user) + " -> " + std::to_string(end.user) + ")");
  } else {
    note("GetGuiResources counts nothing here; the handles and the memory tell instead");
  }
  check(warm.handles > 0 && end.handles <= warm.handles + 10,
        "no growth of handles (" + std::to_string(warm.handles) + " -> " + std::to_string(end.handles) + ")");
  // The desk's canvas and bitmap are 10 MB each: kept once per change, the least of them would add
  // gigabytes.
  const bool by_counter = warm.private_bytes > 0;
  const SIZE_T before = by_counter ? warm.private_bytes : warm.committed,
               after = by_counter ? end.private_bytes : end.committed;
  check(before > 0 && after <= before + 4 * 1024 * 1024,
        std::string("no growth of ") + (by_counter ? "private bytes" : "committed private pages") + " beyond 4 MB (" +
            std::to_string(before / 1024) + " KB -> " + std::to_string(after / 1024) + " KB)");
  r.quit(false);
}

ScenarioRegistration reg_longrun_2(L"robust_longrun_monitors_2", robust_longrun_monitors_2);

}  // namespace
