// One wallpaper change through the program's own steps (wallpaper/compose.h): read the picture file,
// read its header, size the canvas to the screen and fill it with the margin colour, draw the
// picture fitted (proportions kept) or at its own size, centred, and replace the bitmap file whole
// (temporary file, rename). Each stage is timed when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/memory/memory_platform.h"

namespace zel::bench {

struct StageTimes {
  double read = 0, decode = 0, resample = 0, fill = 0, write = 0;  // seconds
  double total() const { return read + decode + resample + fill + write; }
};

enum class Sync { Fsync, NoFsync };

class Changer {
 public:
  // False when the picture cannot be read or decoded or the bitmap cannot be written. With `times`,
  // the decode is timed apart through a wrapper of the picture (its decode() and decode_rows(); a
  // decode and a resample that overlap are timed as decode), and the draw's remainder is the resample.
  bool change(const std::string& picture, const std::string& bitmap, int screen_w, int screen_h, bool fit,
              Sync sync = Sync::Fsync, StageTimes* times = nullptr);

  picture::Canvas& canvas() { return canvas_; }

  // The bitmap written the program's way (with fsync) or without flushing to the disk.
  bool write_bitmap(const std::string& bitmap, Sync sync);

 private:
  picture::Canvas canvas_;
  platform::memory::PosixFiles files_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zel::bench
