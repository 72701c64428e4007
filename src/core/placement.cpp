#include "core/placement.h"

#include <algorithm>

namespace zel {

PixelRect corner_rect(const toolkit::Window& window, const toolkit::Scale& scale, int right, int bottom,
                      const PixelRect& area) {
  const int width = scale.pixels(window.bounds().width);
  const int height = scale.pixels(window.bounds().height) + window.extra_height();
  const int left = std::max(std::min(right, area.right) - width, area.left);
  const int top = std::max(std::min(bottom, area.bottom) - height, area.top);
  return {left, top, left + width, top + height};
}

void move_to(toolkit::Window& window, const toolkit::Scale& scale, const PixelRect& place) {
  // The bounds' top is below the rows the backend adds: the bottom edge less the laid-out height.
  const int top = place.bottom - scale.pixels(window.bounds().height);
  window.move(scale.twips(place.left), scale.twips(top));
}

}  // namespace zel
