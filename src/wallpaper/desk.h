// The desk: where each monitor's picture stands in the one bitmap that covers every monitor.
//
// One monitor: a bitmap of its size, shown as it is. Several: a bitmap the size of the desk's
// bounding box, laid out by the rule the system shows a desk-wide wallpaper with.
//  - Tile (Windows 7): the wallpaper is tiled from the primary monitor's top-left corner, so the
//    primary's area stands at the bitmap's origin; a monitor left of or above the primary shows the
//    tile before, so its area wraps round to the bitmap's right or bottom side (and one that
//    straddles the primary's left or top edge comes in two or four pieces).
//  - Span (Windows 8 and later): the wallpaper is laid once over the bounding box from its own
//    top-left corner, so each monitor's area stands at its place relative to that corner, in one
//    piece.
// Pure functions.
#pragma once

#include <span>
#include <vector>

#include "platform/platform.h"

namespace zel::desk {

enum class Rule { Tile, Span };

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
  bool several = false;       // laid out for several monitors by `rule`
  Rule rule = Rule::Tile;
  std::vector<Piece> pieces;  // every monitor's pixels exactly once
};

// Largest desk the program lays out as one bitmap; a larger one gets the primary monitor's layout.
constexpr int kMaxDeskSide = 32768;
constexpr long long kMaxDeskPixels = 1LL << 27;  // 134 megapixels, 400 MB of bitmap

// The bitmap for these monitors: with one (or with no usable monitor but the primary), a bitmap of
// the primary's size and one piece; with several, the layout of `rule` above. Monitors without area
// are left out; when none is flagged primary the first one is.
Layout layout(std::span<const platform::Monitor> monitors, Rule rule);

}  // namespace zel::desk
