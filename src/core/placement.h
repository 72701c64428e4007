// Where the dialog and the memo window stand: at the screen's bottom-right corner. Their rules are
// laid out in twips; they are worked here in the screen's own pixels, each measure converted once
// (toolkit/measures.h), so that the windows' edges land where the rules put them at any scale.
#pragma once

#include "platform/platform.h"
#include "toolkit/controls.h"
#include "toolkit/measures.h"

namespace zel {

// A window's outer rectangle on the screen, in pixels; right and bottom lie just outside it.
using PixelRect = platform::PixelArea;

// The outer rectangle of `window` when its bottom-right corner stands at (right, bottom): its width
// and height in twips converted at `scale`, and above that the rows the backend added at its top
// (Window::extra_height). The window is kept inside `area`, the screen's work area: one that would
// reach past its right or bottom edge (into the taskbar) is moved left or up by no more than that;
// one that would then reach past its left or top edge stands on that edge instead, so that its
// caption and its left side stay in reach even where it cannot fit whole.
PixelRect corner_rect(const toolkit::Window& window, const toolkit::Scale& scale, int right, int bottom,
                      const PixelRect& area);

// Moves `window` to the rectangle corner_rect gave for it: its bounds take the twips of those pixels,
// which convert back to exactly them.
void move_to(toolkit::Window& window, const toolkit::Scale& scale, const PixelRect& place);

}  // namespace zel
