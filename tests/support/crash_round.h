// What the crash trials (native and under Wine) share: the files of one saving round and the
// checksum each memo version carries of its own body. Portable C++20, header only.
#pragma once

#include <cstdint>
#include <string_view>

namespace zel::test {

// The files a round saves, in the order it saves them: the memo, the settings file, the bitmap.
inline constexpr const char* kRoundFiles[] = {"zeltxt.dat", "zel_vazu.dat", "zel_vazu.bmp"};

// FNV-1a, 32 bits.
constexpr std::uint32_t fnv1a(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace zel::test
