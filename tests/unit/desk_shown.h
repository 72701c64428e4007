// What the system shows of a wallpaper laid over a desk of several monitors: the bitmap pixel that
// desk pixel (X, Y) shows, by the rule of the system's version.
//  - Tile (Windows 7): tiled from the primary's top-left corner, so (X, Y) shows bitmap pixel
//    ((X - primary's left) mod width, (Y - primary's top) mod height).
//  - Span (Windows 8 and later): laid once over the desk's bounding box from its top-left corner, so
//    (X, Y) shows bitmap pixel (X - box's left, Y - box's top).
// Monitors without area are no part of the desk; when none is flagged primary the first one is.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/platform.h"
#include "wallpaper/desk.h"

namespace zel::test {

struct BitmapPixel {
  int x = 0, y = 0;
};

inline BitmapPixel shown_pixel(desk::Rule rule, const std::vector<platform::Monitor>& monitors, int width, int height,
                               int x, int y) {
  const platform::Monitor* primary = nullptr;
  int left = 0, top = 0;
  bool first = true;
  for (const platform::Monitor& m : monitors) {
    if (m.width <= 0 || m.height <= 0) continue;
    if (!primary || (m.primary && !primary->primary)) primary = &m;
    left = first ? m.left : std::min(left, m.left);
    top = first ? m.top : std::min(top, m.top);
    first = false;
  }
  if (rule == desk::Rule::Span) return {x - left, y - top};
  const auto wrap = [](int v, int period) { return ((v % period) + period) % period; };
  return {wrap(x - primary->left, width), wrap(y - primary->top, height)};
}

}  // namespace zel::test
