// 24-bit BMP files for the tests, the benchmarks and the end-to-end driver: pictures to put in a
// folder, and screenshots. Written here independently of the program's canvas, so that a test
// reading the program's bitmap does not share its writer. Portable C++20, header only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zel::test {

// The bytes of one stored row: 3 a pixel, padded to a multiple of 4.
constexpr std::size_t bmp24_stride(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

// BITMAPFILEHEADER and BITMAPINFOHEADER of a 24-bit picture whose rows are stored bottom-up.
inline std::array<std::uint8_t, 54> bmp24_header(int width, int height) {
  std::array<std::uint8_t, 54> h{};
  auto put32 = [&h](std::size_t at, std::uint32_t v) {
    for (std::size_t k = 0; k < 4; ++k) h[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  const auto pixels = static_cast<std::uint32_t>(bmp24_stride(width) * static_cast<std::size_t>(height));
  h[0] = 'B';
  h[1] = 'M';
  put32(2, 54 + pixels);  // file size
  put32(10, 54);          // where the pixels start
  put32(14, 40);          // BITMAPINFOHEADER
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  h[26] = 1;   // planes
  h[28] = 24;  // bits a pixel; compression 0 (BI_RGB)
  put32(34, pixels);
  return h;
}

// A whole file from rows as a BMP stores them: bottom-up, B G R, each padded (bmp24_stride).
inline std::vector<std::uint8_t> bmp24_file_of_rows(int width, int height, std::span<const std::uint8_t> rows) {
  const auto header = bmp24_header(width, height);
  std::vector<std::uint8_t> file(header.size() + bmp24_stride(width) * static_cast<std::size_t>(height), 0);
  std::copy(header.begin(), header.end(), file.begin());
  std::copy_n(rows.begin(), std::min(rows.size(), file.size() - header.size()), file.begin() + header.size());
  return file;
}

// The stored rows of a picture given as top-down R G B bytes, width * 3 a row without padding.
inline std::vector<std::uint8_t> bmp24_rows(int width, int height, std::span<const std::uint8_t> rgb) {
  const std::size_t stride = bmp24_stride(width), in_row = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = rgb.data() + in_row * static_cast<std::size_t>(y);
    std::uint8_t* d = rows.data() + stride * static_cast<std::size_t>(height - 1 - y);
    for (std::size_t x = 0; x < in_row; x += 3) {
      d[x] = s[x + 2];
      d[x + 1] = s[x + 1];
      d[x + 2] = s[x];
    }
  }
  return rows;
}

// A whole file of a picture given as top-down R G B bytes.
inline std::vector<std::uint8_t> bmp24_file(int width, int height, std::span<const std::uint8_t> rgb) {
  return bmp24_file_of_rows(width, height, bmp24_rows(width, height, rgb));
}

// Top-down R G B bytes of a picture whose pixel (x, y) is colour_at(x, y), as 0x00BBGGRR.
template <class ColourAt>
std::vector<std::uint8_t> rgb_of(int width, int height, ColourAt colour_at) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour_at(x, y);
      rgb.push_back(static_cast<std::uint8_t>(c));
      rgb.push_back(static_cast<std::uint8_t>(c >> 8));
      rgb.push_back(static_cast<std::uint8_t>(c >> 16));
    }
  return rgb;
}

// A picture of one colour (0x00BBGGRR).
inline std::vector<std::uint8_t> flat_rgb(int width, int height, std::uint32_t colour) {
  return rgb_of(width, height, [colour](int, int) { return colour; });
}

inline std::vector<std::uint8_t> flat_bmp24_file(int width, int height, std::uint32_t colour) {
  return bmp24_file(width, height, flat_rgb(width, height, colour));
}

}  // namespace zel::test
