// What a wallpaper change leaves held once it has ended: the canvas is given back after its bitmap is
// stored, so a resident program holds no screen of pixels between changes, and a desk once large
// (three 4K monitors, 75 MB) leaves nothing of it behind when it becomes one small monitor. Its own
// executable, since it replaces the global operator new.
#include <gtest/gtest.h>

#include <filesystem>

#include "../unit/harness.h"
#include "counting_new.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;
using platform::Monitor;

class ChangeMemory : public ProgramTest {};

TEST_F(ChangeMemory, NoCanvasIsHeldBetweenChanges) {
  earlier_run();
  picture("a.bmp", 64, 48, 0x3366CC);
  sys.posix_files().flush_to_disk = false;
  const std::vector<Monitor> three_4k{
      {0, 0, 3840, 2160, true}, {3840, 0, 3840, 2160, false}, {7680, 0, 3840, 2160, false}};
  const std::vector<Monitor> one_small{{0, 0, 1920, 1080, true}};
  const long long large_canvas = 54LL + 11520 * 3 * 2160, small_canvas = 54LL + 1920 * 3 * 1080;
  sys.set_monitors(three_4k);
  auto& z = make();
  const long long before = bytes_held.load();

  // Each step ends with the bitmap of its desk stored; afterwards the program holds less than a
  // quarter of the small canvas more than before its first change (the picture list, the settings,
  // the resampler's tables).
  struct Step {
    const char* name;
    std::function<void()> run;
    long long bitmap_bytes;
  };
  const Step steps[] = {
      {"the start's change on three 4K monitors", [&] { z.start(); }, large_canvas},
      {"a change on them", [&] { z.vazu_c(); }, large_canvas},
      {"the composition for one small monitor after the desk changed",
       [&] {
         sys.change_monitors(one_small);
         z.Timer3.user_tick();
       },
       small_canvas},
      {"a change on the small monitor", [&] { z.vazu_c(); }, small_canvas},
  };
  std::size_t wallpapers = 0;
  for (const Step& s : steps) {
    s.run();
    EXPECT_GT(sys.memory_calls().wallpaper.size(), wallpapers) << s.name;
    wallpapers = sys.memory_calls().wallpaper.size();
    EXPECT_EQ(static_cast<long long>(fs::file_size(data("zel_vazu.bmp"))), s.bitmap_bytes) << s.name;
    const long long held = bytes_held.load() - before;
    EXPECT_LT(held, small_canvas / 4) << s.name << ": " << held << " bytes held";
  }
}

}  // namespace
}  // namespace zel::test
