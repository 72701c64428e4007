// A long run: the timer on for days of simulated clock, the interval moved between 1 and 180
// minutes, and well over a thousand wallpaper changes over pictures of every kind, on the in-memory
// platform, while the desk changes among them: monitors come and go (two, three with one left of the
// primary, one again at another size), each change composed again for the new desk. Nothing grows: the bytes held after
// the early changes and after the last ones are the same, give or take the recording of the in-memory platform, which
// is emptied before each count. LeakSanitizer (the sanitize build) finds anything left behind at the end.
//
// $ZEL_LONGRUN_TICKS sets the number of one-second ticks: a simulated week (604800) by default, four
// with `make longrun`.
#include <malloc.h>

#include <cstdlib>
#include <filesystem>

#include "harness.h"
#include "wallpaper/desk.h"

#include "sanitizer.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

std::size_t bytes_held() {
#ifdef ZEL_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

long ticks_wanted() {
  if (const char* env = std::getenv("ZEL_LONGRUN_TICKS")) {
    const long n = std::atol(env);
    if (n > 0) return n;
  }
  return 7L * 24 * 3600;
}

// The program folder on a memory file system where there is one: a change writes two files with
// their flush, and the run is about the program, not the disk.
class LongRunFolder {
 public:
  LongRunFolder() {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    path_ = base / ("zel_longrun_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~LongRunFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The width and height of the stored bitmap, from its header.
std::pair<int, int> bitmap_size(const fs::path& file) {
  const std::vector<std::uint8_t> b = read_bytes(file.string());
  if (b.size() < 26) return {0, 0};
  const auto at = [&b](std::size_t k) {
    return static_cast<std::int32_t>(b[k] | b[k + 1] << 8 | b[k + 2] << 16 |
                                     static_cast<std::uint32_t>(b[k + 3]) << 24);
  };
  const std::int32_t h = at(22);
  return {at(18), h < 0 ? -h : h};
}

TEST(LongRun, AWeekOfTicksAndThousandsOfChangesWithoutGrowthWhileTheDeskChanges) {
  LongRunFolder folder;
  const fs::path fixtures = fs::path(ZEL_FIXTURES_DIR) / "pictures";
  for (const char* name : {"samp-420.jpg", "progressive.jpg", "treescap.gif", "x-trans.gif", "pal8.bmp", "rgb24.bmp"}) {
    fs::copy_file(fixtures / name, folder.path() / name);
  }
  fs::copy_file(fs::path(ZEL_FIXTURES_DIR) / "hostile" / "jpeg-derived-trunc-baseline-half.jpg",
                folder.path() / "trunc.jpg");  // one that never loads, passed over every round

  platform::memory::MemoryPlatform sys(folder.path().string());
  sys.screen = {160, 120};
  sys.clock = {2026, 12, 12, 0, 0, 0, 0};
  zel_vazu z(sys);
  z.start();
  ASSERT_EQ(sys.memory_calls().wallpaper.size(), 1u);
  sys.messages.clear();  // the first start's: folder made, no memo yet
  z.memo.Text1.set_text("週の予定\r\n月: 壁紙");
  z.form1.Option1.set_value(true);  // the timed change

  // Intervals: mostly a minute, with longer ones between, the random change and the fitting
  // switched as the days go.
  const int intervals[] = {1, 1, 1, 2, 1, 3, 1, 180, 1, 7, 1, 1, 60, 1, 1, 5};
  // The desks the run goes through, one every 50 minutes, so that they fall at every moment of
  // the change schedule: a second monitor right of the primary, a third left of it (negative
  // coordinates, wrapping round the bitmap), one monitor at another size, one above the primary, and
  // the one monitor of the start.
  using Monitor = platform::Monitor;
  const std::vector<std::vector<Monitor>> desks = {
      {{0, 0, 160, 120, true}, {160, 0, 128, 96, false}},
      {{0, 0, 160, 120, true}, {160, 0, 96, 128, false}, {-128, 0, 128, 96, false}},
      {{0, 0, 200, 150, true}},
      {{0, 0, 160, 120, true}, {0, -96, 128, 96, false}},
      {{0, 0, 160, 120, true}},
  };
  const fs::path bitmap = folder.path() / "zel" / "zel_vazu.bmp";
  const long ticks = ticks_wanted();
  long changes = 0, messages = 0, desk_changes = 0, wrong_sizes = 0;
  std::size_t desk = desks.size() - 1;
  std::size_t held_early = 0, held_late = 0;
  long early_mark = -1;
  auto drain = [&] {
    changes += static_cast<long>(sys.memory_calls().wallpaper.size());
    messages += static_cast<long>(sys.messages.size());
    for (const auto& m : sys.messages) ADD_FAILURE() << "message: " << m.text;
    // The in-memory platform's recording, not the program's memory.
    sys.memory_calls().wallpaper = {};
    sys.memory_calls().log = {};
    sys.memory_calls().reg_log = {};
    sys.memory_calls().registry.clear();
    sys.memory_calls().tray = {};
    sys.memory_calls().window_pos = {};
    sys.memory_calls().focus = {};
    sys.pictures_loaded = {};
    sys.decodes = {};
    sys.messages = {};
  };
  for (long t = 0; t < ticks; ++t) {
    if (t % (3 * 3600) == 0) {
      const long period = t / (3 * 3600);
      z.form1.HScroll1.set_value(intervals[period % std::size(intervals)]);
      if (period % 5 == 2) z.form1.Option4.set_value(true);
      if (period % 5 == 4) z.form1.Option3.set_value(true);
      if (period % 3 == 1) z.form1.Option6.set_value(true);
      if (period % 3 == 2) z.form1.Option5.set_value(true);
    }
    if (t % 3000 == 1500) {
      desk = (desk + 1) % desks.size();
      sys.change_monitors(desks[desk]);
      ++desk_changes;
    }
    sys.advance(1);
    z.Timer1_Timer();
    // The display's timer waits half a second: its tick comes with the next one of Timer1, after
    // the timed change of that second where there is one.
    if (z.Timer3.enabled()) {
      z.Timer3.user_tick();
      // Composed for the desk as it is now.
      const desk::Layout want = desk::layout(desks[desk], desk::Rule::Tile);
      if (bitmap_size(bitmap) != std::pair{want.width, want.height}) ++wrong_sizes;
    }
    if (t % 3600 == 0) {
      if (t % (6 * 3600) == 0) z.form1.Command3.user_click();  // a change on demand now and then
      drain();
      if (early_mark < 0 && changes >= 200) {
        early_mark = changes;
        held_early = bytes_held();
      }
    }
  }
  drain();
  held_late = bytes_held();

  EXPECT_EQ(messages, 0);
  EXPECT_GE(desk_changes, ticks / 3000);
  EXPECT_EQ(wrong_sizes, 0) << "compositions that missed the desk";
  EXPECT_FALSE(z.Timer3.enabled());
  // An interval of a minute changes every second minute (the count must pass the interval), and
  // most of the run is at a minute.
  EXPECT_GE(changes, ticks / 200);
  std::printf("long run: %ld ticks, %ld changes, %ld desk changes, %zu bytes held after %ld changes, %zu at the end\n",
              ticks, changes, desk_changes, held_early, early_mark, held_late);
  ASSERT_GE(early_mark, 0);
  // The same bytes held after the early changes and at the end, give or take 64 KB of slack for
  // the standard library's own buffers.
  EXPECT_LT(held_late, held_early + (64u << 10)) << "grew from " << held_early << " to " << held_late;
  EXPECT_TRUE(z.running());
  EXPECT_TRUE(z.Timer1.enabled());
}

}  // namespace
}  // namespace zel::test
