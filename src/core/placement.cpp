#include "core/placement.h"

namespace zel {

PixelRect corner_rect(const platform::Window& window, const platform::Scale& scale, int right, int bottom) {
  const int width = scale.pixels(window.bounds().width);
  const int height = scale.pixels(window.bounds().height) + window.extra_height();
  PixelRect r{right - width, bottom - height, right, bottom};
  if (r.left < 0) {
    r.left = 0;
    r.right = width;
  }
  if (r.top < 0) {
    r.top = 0;
    r.bottom = height;
  }
  return r;
}

void move_to(platform::Window& window, const platform::Scale& scale, const PixelRect& place) {
  // The bounds' top is below the rows the backend adds: the bottom edge less the laid-out height.
  const int top = place.bottom - scale.pixels(window.bounds().height);
  window.move(scale.twips(place.left), scale.twips(top));
}

}  // namespace zel
