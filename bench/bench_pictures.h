// The pictures the benchmarks change to, made reproducibly: a fractal plasma (several octaves of
// smooth value noise per channel) with fine grain on top, so the JPEGs compress like photographs,
// not like flat colour. Written once into a folder and reused while they are there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zel::bench {

enum class Format { JpegBaseline, JpegProgressive, JpegBaselineP3, Bmp24, Gif, Png, WebpLossy, Avif, Jxl };

struct BenchPicture {
  std::string name;  // file name, without folder
  int width, height;
  Format format;
};

// The full set (24 MP baseline and progressive JPEG, 12 MP JPEG and BMP, 1920x1080 JPEG, 640x480 GIF,
// 3840x2160 PNG and lossy WebP) or, for the smoke test, small pictures of each format.
std::vector<BenchPicture> bench_pictures(bool small);

// Writes the pictures missing from folder (made if needed). False when one cannot be written.
bool ensure_pictures(const std::string& folder, const std::vector<BenchPicture>& pictures);

// Writes folder/srgb.icc, Little CMS's sRGB profile, unless it is there: the profile the peers are
// told to convert a tagged picture to. False when it cannot be written.
bool ensure_srgb_profile(const std::string& folder);

// Top-down RGB pixels of the test content.
std::vector<std::uint8_t> plasma_rgb(int width, int height, std::uint32_t seed);

}  // namespace zel::bench
