#include "wallpaper/desk.h"

#include <algorithm>

namespace zel::desk {

namespace {

// The spans of the bitmap a monitor's run [start, start + size) of desk pixels falls on when the
// desk, `period` pixels long from its side, repeats with its origin at the primary's edge:
// one span, or two when the run crosses a multiple of the period.
struct BitmapSpan {
  int from = 0, at = 0, size = 0;
};
int wrap(int start, int size, int period, BitmapSpan out[2]) {
  const int at = ((start % period) + period) % period;
  if (at + size <= period) {
    out[0] = {0, at, size};
    return 1;
  }
  out[0] = {0, at, period - at};
  out[1] = {period - at, 0, size - (period - at)};
  return 2;
}

Layout one_monitor(const platform::Monitor& m, int index) {
  return {m.width, m.height, false, Rule::Tile, {Piece{index, 0, 0, 0, 0, m.width, m.height}}};
}

}  // namespace

Layout layout(std::span<const platform::Monitor> monitors, Rule rule) {
  std::vector<int> used;
  int primary = -1;
  for (int k = 0; k < static_cast<int>(monitors.size()); ++k) {
    const platform::Monitor& m = monitors[k];
    if (m.width <= 0 || m.height <= 0) continue;
    used.push_back(k);
    if (m.primary && primary < 0) primary = k;
  }
  if (used.empty()) return {};
  if (primary < 0) primary = used.front();
  const platform::Monitor& p = monitors[primary];
  if (used.size() == 1) return one_monitor(p, primary);

  // The bounding box, in pixels relative to the primary's top-left corner.
  long long left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (int k : used) {
    const platform::Monitor& m = monitors[k];
    const long long l = static_cast<long long>(m.left) - p.left, t = static_cast<long long>(m.top) - p.top;
    const long long r = l + m.width, b = t + m.height;
    left = first ? l : std::min(left, l);
    top = first ? t : std::min(top, t);
    right = first ? r : std::max(right, r);
    bottom = first ? b : std::max(bottom, b);
    first = false;
  }
  const long long width = right - left, height = bottom - top;
  if (width > kMaxDeskSide || height > kMaxDeskSide || width * height > kMaxDeskPixels) return one_monitor(p, primary);

  Layout out{static_cast<int>(width), static_cast<int>(height), true, rule, {}};
  for (int k : used) {
    const platform::Monitor& m = monitors[k];
    if (rule == Rule::Span) {
      const int x = static_cast<int>(m.left - p.left - left), y = static_cast<int>(m.top - p.top - top);
      out.pieces.push_back(Piece{k, 0, 0, x, y, m.width, m.height});
      continue;
    }
    BitmapSpan xs[2], ys[2];
    const int nx = wrap(m.left - p.left, m.width, out.width, xs);
    const int ny = wrap(m.top - p.top, m.height, out.height, ys);
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        out.pieces.push_back(Piece{k, xs[i].from, ys[j].from, xs[i].at, ys[j].at, xs[i].size, ys[j].size});
      }
    }
  }
  return out;
}

}  // namespace zel::desk
