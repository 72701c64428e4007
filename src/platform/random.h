// Uniform random values in [0, 1), reseeded from the clock.
//
// A reseed mixes the clock reading into the current state instead of replacing it: two reseeds
// within one clock tick (the wallpaper change reseeds twice in a row) must not replay the same
// draws, or the random pick would lean toward the low positions.
#pragma once

#include <cstdint>

namespace zel::platform {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed) {}
  void reseed(std::uint64_t clock_reading) { state_ = mix(state_ ^ mix(clock_reading + 0x632BE59BD9B4E019ull)); }
  double next() {
    state_ += 0x9E3779B97F4A7C15ull;
    return static_cast<double>(mix(state_) >> 11) * (1.0 / 9007199254740992.0);
  }

 private:
  static std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

}  // namespace zel::platform
