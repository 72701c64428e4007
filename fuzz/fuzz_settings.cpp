// The settings file reader: any bytes as "zel_vazu.dat". Reading never shows a message and leaves
// every value within what the dialog can hold; what it read survives a save and a second reading
// unchanged, and a save keeps the bytes beyond the first 40.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/zel_vazu.h"
#include "platform/memory/memory_platform.h"

namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const fs::path f = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path p = base / ("zel_fuzz_settings_" + std::to_string(::getpid()));
    fs::create_directories(p / "zel");
    return p;
  }();
  return f;
}

struct State {
  std::int32_t i, count_t, count_t2, slider, r, g, b;
  bool has_colour, timer_on, random_on, fit_on;
  std::uint32_t colour;
  bool operator==(const State&) const = default;
};

State state_of(zel::zel_vazu& z) {
  return {z.i,
          z.count_t,
          z.count_t2,
          z.form1.HScroll1.value(),
          z.bg_r,
          z.bg_g,
          z.bg_b,
          z.bg_col.has_value(),
          z.form1.Option1.value(),
          z.form1.Option4.value(),
          z.form1.Option5.value(),
          z.bg_col.value_or(0)};
}

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path dat = folder() / "zel" / "zel_vazu.dat";
  {
    std::ofstream f(dat, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  zel::platform::memory::MemoryPlatform sys(folder().string());
  State first{};
  {
    zel::zel_vazu z(sys);
    z.load_dat();
    check(sys.messages.empty());
    const auto& f = z.form1;
    check(z.count_t2 >= 1 && z.count_t2 <= 180);
    check(f.HScroll1.value() >= 1 && f.HScroll1.value() <= 180);
    check(f.Option1.value() != f.Option2.value());
    check(f.Option3.value() != f.Option4.value());
    check(f.Option5.value() != f.Option6.value());
    check(z.Timer1.enabled() == f.Option1.value());
    for (std::int32_t c : {z.bg_r, z.bg_g, z.bg_b}) check(c >= 0 && c <= 255);
    if (z.bg_col) check(*z.bg_col == static_cast<std::uint32_t>(z.bg_r + z.bg_g * 256 + z.bg_b * 65536));
    z.save_dat();
    check(sys.messages.empty());
    first = state_of(z);  // saving sets the three components from the colour
    const auto saved = read_all(dat);
    check(saved.size() == std::max<std::size_t>(size, 40));
    for (std::size_t k = 40; k < size; ++k) check(saved[k] == data[k]);
  }
  zel::zel_vazu again(sys);
  again.load_dat();
  State second = state_of(again);
  // The colour of a file that stopped before it stays empty and is saved as black.
  if (!first.has_colour) {
    check(second.has_colour && second.colour == 0);
    second.has_colour = false;
    second.colour = 0;
  }
  check(first == second);
  check(sys.messages.empty());
  return 0;
}
