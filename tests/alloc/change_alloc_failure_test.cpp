// Memory that cannot be had anywhere in a wallpaper change ends that change quietly: no exception
// leaves it, the bitmap already stored stays whole, and the next change works. Each allocation of a
// change is made to fail in turn, and every one after it (memory once gone stays gone for the rest of
// the change). Its own executable, since it replaces the global operator new.
#include <gtest/gtest.h>

#include <filesystem>

#include "../unit/harness.h"
#include "counting_new.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

class ChangeWithoutMemory : public ProgramTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChangeWithoutMemory, EachFailedAllocationEndsTheChangeQuietly) {
  earlier_run();
  fs::copy_file(fs::path(ZEL_FIXTURES_DIR) / "pictures" / GetParam(), folder.path() / GetParam());
  sys.screen = {320, 200};
  auto& z = make();
  z.vazu_c();
  ASSERT_EQ(sys.memory_calls().wallpaper.size(), 1u);
  const auto bitmap = read_bytes(data("zel_vazu.bmp"));
  // A change as it runs once every buffer has its size: its allocations counted.
  const long before = allocations.load();
  z.vazu_c();
  const long total = allocations.load() - before;
  ASSERT_GT(total, 3);
  for (long k = 1; k <= total; ++k) {
    const std::size_t wallpapers = sys.memory_calls().wallpaper.size();
    bool escaped = false;
    allocations = 0;
    fail_from = k;
    try {
      z.vazu_c();
    } catch (...) {
      escaped = true;
    }
    fail_from = 0;
    EXPECT_FALSE(escaped) << "allocation " << k << " of " << total;
    EXPECT_TRUE(sys.messages.empty()) << "allocation " << k;
    EXPECT_EQ(read_bytes(data("zel_vazu.bmp")), bitmap) << "allocation " << k;
    EXPECT_FALSE(fs::exists(data("zel_vazu.bmp.tmp"))) << "allocation " << k;
    // The program goes on: the next change shows the picture again.
    z.vazu_c();
    EXPECT_GT(sys.memory_calls().wallpaper.size(), wallpapers) << "after allocation " << k;
    EXPECT_EQ(read_bytes(data("zel_vazu.bmp")), bitmap) << "after allocation " << k;
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ChangeWithoutMemory,
                         ::testing::Values("samp-420.jpg", "progressive.jpg", "treescap-interlaced.gif", "rgb24.bmp",
                                           "pal8rle.bmp"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

}  // namespace
}  // namespace zel::test
