// A day of timer ticks with the timed change on takes no new memory once running: the program
// ticks every second for weeks. Its own executable, since it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "../unit/harness.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zel::test {
namespace {

class TickAllocationTest : public ProgramTest {};

TEST_F(TickAllocationTest, ADayOfTicksWithoutAChangeTakesNoMemory) {
  earlier_run();
  picture("a.bmp", 4, 4, 0xFF);
  auto& z = start();
  z.form1.HScroll1.user_set_value(180);
  z.form1.Option1.user_click();
  // Warm up: one full minute of ticks, so every buffer has its size.
  for (int s = 0; s < 60; ++s) {
    sys.advance(1);
    z.Timer1.user_tick();
  }
  const auto changes = sys.memory_calls().wallpaper.size();
  long ticks = 0;
  const long before = allocations.load();
  // Ticks up to the last minute before the timed change (the change itself loads a picture).
  while (z.count_t < z.count_t2) {
    sys.advance(1);
    z.Timer1.user_tick();
    ++ticks;
  }
  const long taken = allocations.load() - before;
  EXPECT_EQ(taken, 0) << "over " << ticks << " ticks";
  EXPECT_GT(ticks, 170 * 60);
  EXPECT_EQ(sys.memory_calls().wallpaper.size(), changes);
  EXPECT_EQ(z.form1.Label2.caption(), "壁紙チェンジまであと少しです");
}

}  // namespace
}  // namespace zel::test
