// 24-bit BMP files for the tests, the benchmarks and the end-to-end driver: pictures to put in a
// folder, and screenshots; and the one reader of the program's wallpaper bitmap they all use.
// Written here independently of the program's canvas, so that a test reading the program's bitmap
// does not share its writer. Portable C++20, header only. Colours are 0x00BBGGRR (colours.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/colours.h"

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

// A 24-bit bottom-up BMP read back (the program's wallpaper bitmap, a screenshot): its size and
// its pixels, counted from the top. Holds a view of the bytes, which must outlive it.
struct Bmp24 {
  int width = 0, height = 0;
  std::uint32_t declared_size = 0;  // the file size its header states
  std::size_t offset = 0;           // where the pixels start
  std::span<const std::uint8_t> file;

  // Reads the headers; false unless an uncompressed 24-bit bitmap, bottom-up, with all its rows.
  bool read(std::span<const std::uint8_t> bytes) {
    *this = {};
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    auto get32 = [bytes](std::size_t at) {
      return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
             static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    const auto w = static_cast<std::int32_t>(get32(18)), h = static_cast<std::int32_t>(get32(22));
    const int bits = bytes[28] | bytes[29] << 8;
    if (bits != 24 || get32(30) != 0 || w <= 0 || h <= 0) return false;
    const std::size_t at = get32(10);
    if (at > bytes.size() || (bytes.size() - at) / bmp24_stride(w) < static_cast<std::size_t>(h)) return false;
    width = w;
    height = h;
    declared_size = get32(2);
    offset = at;
    file = bytes;
    return true;
  }
  // The stored B G R bytes of pixel (x, y).
  const std::uint8_t* at(int x, int y) const {
    return file.data() + offset + bmp24_stride(width) * static_cast<std::size_t>(height - 1 - y) +
           static_cast<std::size_t>(x) * 3;
  }
  // 0x00BBGGRR of pixel (x, y).
  std::uint32_t pixel(int x, int y) const {
    const std::uint8_t* p = at(x, y);
    return rgb(p[2], p[1], p[0]);
  }
};

}  // namespace zel::test
