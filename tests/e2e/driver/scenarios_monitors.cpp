// Desks of several monitors, on Xorg's dummy driver with Wine on the bare X root (the runner makes
// the monitors a layout names): the bitmap laid out as the system's version shows it (tiled from the
// primary monitor's corner on Windows 7, spanned over the desk from its corner on 8 and later), the
// registry values, and a display change made through Windows composing the picture again.
#include <algorithm>
#include <string>
#include <vector>

#include "run.h"

using namespace e2e;

namespace {

struct Monitor {
  RECT r{};
  bool primary = false;
  int width() const { return r.right - r.left; }
  int height() const { return r.bottom - r.top; }
};

BOOL CALLBACK add_monitor(HMONITOR m, HDC, LPRECT, LPARAM data) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(m, &info))
    reinterpret_cast<std::vector<Monitor>*>(data)->push_back(
        {info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

std::vector<Monitor> desk() {
  std::vector<Monitor> list;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

std::string desk_text(const std::vector<Monitor>& d) {
  std::string t;
  for (const Monitor& m : d) t += rect_text(m.r) + (m.primary ? " primary; " : "; ");
  return t;
}

RECT bounds(const std::vector<Monitor>& d) {
  RECT b{0, 0, 0, 0};
  for (const Monitor& m : d) {
    b.left = std::min(b.left, m.r.left);
    b.top = std::min(b.top, m.r.top);
    b.right = std::max(b.right, m.r.right);
    b.bottom = std::max(b.bottom, m.r.bottom);
  }
  return b;
}

int wrap(int v, int period) { return ((v % period) + period) % period; }

// The bytes of a 24-bit canvas covering the desk.
SIZE_T canvas_bytes(const std::vector<Monitor>& d) {
  const RECT b = bounds(d);
  return static_cast<SIZE_T>(zel::test::bmp24_stride(b.right - b.left)) * static_cast<SIZE_T>(b.bottom - b.top);
}

std::string mb(SIZE_T bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// The bitmap, once it has the bounding box's size.
bool bitmap_for(const Run& r, const std::vector<Monitor>& d, Bitmap& b, int bound_ms) {
  const RECT box = bounds(d);
  return eventually(
      [&] {
        return b.load(r.data(L"zel_vazu.bmp")) && b.width == box.right - box.left && b.height == box.bottom - box.top;
      },
      bound_ms);
}

// Every monitor shows the fitted 2:1 picture in `colour` as a screen of its size would: its middle
// in the colour, the bands above and below (or left and right) in the black margin, read where the
// system shows them: tiled from the primary's corner, desk pixel (X, Y) is bitmap pixel
// (X mod width, Y mod height); spanned, (X - left, Y - top) of the desk's bounding box. Pixels no
// monitor shows are the margin colour.
void check_desk(const Bitmap& b, const std::vector<Monitor>& d, std::uint32_t colour, bool span) {
  const RECT box = bounds(d);
  auto at = [&](int x, int y) {
    return span ? b.pixel(x - box.left, y - box.top) : b.pixel(wrap(x, b.width), wrap(y, b.height));
  };
  for (const Monitor& m : d) {
    const std::string name = "the monitor at " + rect_text(m.r);
    int pw = m.width(), ph = pw / 2;
    if (ph > m.height()) {
      ph = m.height();
      pw = 2 * ph;
    }
    const int top = (m.height() - ph) / 2, left = (m.width() - pw) / 2;
    const int cx = m.r.left + m.width() / 2, cy = m.r.top + m.height() / 2;
    check(near_colour(at(cx, cy), colour), name + " shows the picture in its middle (" + hex(at(cx, cy)) + ")");
    check(near_colour(at(cx, m.r.top + ph / 4 + top), colour), name + ": the picture reaches up to its band");
    if (top > 4)
      check(near_colour(at(cx, m.r.top + top / 2), kBlack) && near_colour(at(cx, m.r.bottom - 1 - top / 2), kBlack),
            name + " has the margin bands above and below the fitted picture (" + hex(at(cx, m.r.top + top / 2)) + ")");
    if (left > 4)
      check(near_colour(at(m.r.left + left / 2, cy), kBlack), name + " has the margin bands left and right");
    // Below a monitor lower than the desk: no monitor's pixels, the margin colour.
    const int below = m.r.bottom + 2;
    bool on_a_monitor = false;
    for (const Monitor& o : d)
      on_a_monitor |= cx >= o.r.left && cx < o.r.right && below >= o.r.top && below < o.r.bottom;
    if (below < bounds(d).bottom && !on_a_monitor)
      check(near_colour(at(cx, below), kBlack),
            name + ": the area below it, which no monitor shows, is the margin colour");
  }
}

// Wine takes the X monitors into its display settings while its first programs start: the desk
// once Windows sees the layout's monitors.
bool monitors_seen(std::size_t count, std::vector<Monitor>& d) {
  const ULONGLONG t0 = GetTickCount64();
  eventually([&] { return (d = desk()).size() == count; }, 20000);
  note("desk: " + desk_text(d) + "after " + std::to_string(GetTickCount64() - t0) + " ms");
  return check(d.size() == count,
               "Windows sees " + std::to_string(count) + " monitors (" + std::to_string(d.size()) + ")");
}

// The start shows the second picture, b_green.bmp, on every monitor, laid out as the version the
// layout set shows it (`spans`: Windows 8 or later, spanned; 7, tiled), with its registry values and
// the user's style kept. `span`: how the system shows it.
bool start_shows_every_monitor(Run& r, const std::vector<Monitor>& d, bool spans, bool& span) {
  Bitmap b;
  const RECT box = bounds(d);
  const bool laid_out = bitmap_for(r, d, b, 30000);
  if (!check(laid_out, "the bitmap covers the desk's bounding box " + rect_text(box) + " (" + std::to_string(b.width) +
                           "x" + std::to_string(b.height) + ")"))
    return false;
  span = system_spans();
  check(span == spans,
        std::string("Wine reports ") + (spans ? "Windows 8 or later" : "Windows 7") + " as the layout set");
  check_desk(b, d, kGreen, span);
  check(read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"TileWallpaper") == (span ? "0" : "1"),
        span ? "registry TileWallpaper is \"0\"" : "registry TileWallpaper is \"1\": tiled from the primary's corner");
  check(read_registry_string(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"WallpaperStyle") == (span ? "22" : "0"),
        span ? "registry WallpaperStyle is \"22\": spanned" : "registry WallpaperStyle is \"0\"");
  check(stamp(r.data(L"zel_style.dat")).exists, "the user's wallpaper style kept in zel_style.dat");
  return true;
}

// The dialog stands on the primary monitor.
void dialog_on_the_primary(Run& r) {
  if (!r.open_dialog()) return;
  const RECT w = rect(r.dialog);
  check(w.left >= 0 && w.top >= 0 && w.right <= GetSystemMetrics(SM_CXSCREEN) &&
            w.bottom <= GetSystemMetrics(SM_CYSCREEN),
        "the dialog stands on the primary monitor " + rect_text(w));
  click(r.dialog, control_id("Command2"));
}

// A display change made through Windows: the primary to 1600x1200.
bool primary_to_1600x1200() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = 1600;
  mode.dmPelsHeight = 1200;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  const LONG changed = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
  return check(changed == DISP_CHANGE_SUCCESSFUL,
               "the primary monitor goes to 1600x1200 (" + std::to_string(changed) + ")");
}

// What the composition took is given back once it has ended, its canvas included: the bitmap is on
// the disk before the change has set it and let go of the canvas.
void composition_memory_given_back(const Run& r, const Usage& before, const std::vector<Monitor>& after) {
  Usage now{};
  const bool given_back = eventually([&] {
    now = memory_usage(r.program.pi.hProcess);
    return now.private_memory() <= before.private_memory() + 8 * 1024 * 1024;
  });
  check(given_back, "after the composition the private memory comes back within 8 MB of the figure before (" +
                        mb(before.private_memory()) + " -> " + mb(now.private_memory()) + ", the canvas " +
                        mb(canvas_bytes(after)) + ")");
}

// The display change: the picture is composed again for the new desk, the same picture (no move in
// the order), the settings file untouched. False when the display could not be changed.
bool display_change_composes_again(Run& r, bool span) {
  const Stamp settings = stamp(r.data(L"zel_vazu.dat"));
  const Usage before = memory_usage(r.program.pi.hProcess);
  const ULONGLONG t1 = GetTickCount64();
  if (!primary_to_1600x1200()) return false;
  const std::vector<Monitor> after = desk();
  note("desk after the change: " + desk_text(after));
  Bitmap c;
  const bool recomposed = bitmap_for(r, after, c, 10000);
  check(recomposed, "within seconds the bitmap covers the new desk " + rect_text(bounds(after)) + " (" +
                        std::to_string(GetTickCount64() - t1) + " ms; " + std::to_string(c.width) + "x" +
                        std::to_string(c.height) + ")");
  if (recomposed) {
    check_desk(c, after, kGreen, span);
    composition_memory_given_back(r, before, after);
  }
  check(stamp(r.data(L"zel_vazu.dat")) == settings, "the settings file was not written for the display change");
  return true;
}

void several_monitors(Run& r, std::size_t count, bool spans) {
  std::vector<Monitor> d;
  if (!monitors_seen(count, d) || !start_first(r)) return;
  bool span = false;
  if (!start_shows_every_monitor(r, d, spans, span)) return;
  dialog_on_the_primary(r);
  if (!display_change_composes_again(r, span)) return;
  r.quit(false);
}

void monitors_2(Run& r) { several_monitors(r, 2, false); }
void monitors_3(Run& r) { several_monitors(r, 3, true); }

ScenarioRegistration reg_2(L"monitors_2", monitors_2);
ScenarioRegistration reg_3(L"monitors_3", monitors_3);

}  // namespace
