// The desk: where each monitor's picture stands in the one bitmap that covers every monitor.
//
// One monitor: a bitmap of its size, shown as it is. Several: Windows tiles the wallpaper from the
// primary monitor's top-left corner, so a bitmap the size of the desk's bounding box, with the
// primary's area at its origin, shows every monitor its own part; a monitor left of or above the
// primary shows the tile before, so its area wraps round to the bitmap's right or bottom side (and
// one that straddles the primary's left or top edge comes in two or four pieces). Pure functions.
#pragma once

#include <span>
#include <vector>

#include "platform/platform.h"

namespace zel::desk {

// A part of one monitor in the bitmap: the monitor's pixels from (from_x, from_y), width x height of
// them, stand at (x, y) of the bitmap.
struct Piece {
  int monitor = 0;  // index in the monitor list
  int from_x = 0, from_y = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Piece&) const = default;
};

struct Layout {
  int width = 0, height = 0;  // the bitmap's size
  bool tiled = false;         // laid out for tiling from the primary's corner (several monitors)
  std::vector<Piece> pieces;  // every monitor's pixels exactly once
};

// Largest desk the program lays out as one bitmap; a larger one gets the primary monitor's layout.
constexpr int kMaxDeskSide = 32768;
constexpr long long kMaxDeskPixels = 1LL << 27;  // 134 megapixels, 400 MB of bitmap

// The bitmap for these monitors: with one (or with no usable monitor but the primary), a bitmap of
// the primary's size and one piece; with several, the tiled layout above. Monitors without area are
// left out; when none is flagged primary the first one is.
Layout layout(std::span<const platform::Monitor> monitors);

}  // namespace zel::desk
