// Where the dialog and the memo window stand: at the screen's bottom-right corner. Their rules are
// laid out in twips; they are worked here in the screen's own pixels, each measure converted once
// (platform/measures.h), so that the windows' edges land where the rules put them at any scale.
#pragma once

#include "platform/controls.h"
#include "platform/measures.h"

namespace zel {

// A window's outer rectangle on the screen, in pixels; right and bottom lie just outside it.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The outer rectangle of `window` when its bottom-right corner stands at (right, bottom): its width
// and height in twips converted at `scale`, and above that the rows the backend added at its top
// (Window::extra_height). A window that would reach past the screen's left or top edge is moved
// right or down to that edge instead, so that its caption and its left side stay on the screen.
PixelRect corner_rect(const platform::Window& window, const platform::Scale& scale, int right, int bottom);

// Moves `window` to the rectangle corner_rect gave for it: its bounds take the twips of those pixels,
// which convert back to exactly them.
void move_to(platform::Window& window, const platform::Scale& scale, const PixelRect& place);

}  // namespace zel
