// Colours as the program holds them: 0x00BBGGRR, red in the low byte (a Windows COLORREF). The
// unit tests, the crash trials, the benchmark and the end-to-end driver all name colours this way.
#pragma once

#include <cstdint>

namespace zel::test {

constexpr std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}
constexpr std::uint8_t red_of(std::uint32_t c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t green_of(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t blue_of(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 16); }

inline constexpr std::uint32_t kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255),
                               kBlack = rgb(0, 0, 0), kWhite = rgb(255, 255, 255);

}  // namespace zel::test
