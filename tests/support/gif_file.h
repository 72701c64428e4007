// GIF files for the tests and the benchmarks, written with giflib into memory. The caller puts the
// screen, its frames and their lines on the open file; the colour maps it makes are its own to free.
// Needs giflib (native builds only).
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zel::test {

// The file's bytes, or nothing when `write` or closing the file failed.
inline std::optional<std::vector<std::uint8_t>> gif_bytes(const std::function<bool(GifFileType*)>& write) {
  std::vector<std::uint8_t> out;
  const auto sink = [](GifFileType* gif, const GifByteType* data, int n) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + n);
    return n;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, sink, &error);
  if (!gif) return std::nullopt;
  const bool written = write(gif);
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  if (!written || !closed) return std::nullopt;
  return out;
}

}  // namespace zel::test
