// What every picture fuzz target checks: a picture that opens has a size within the limits;
// decoding it at two sizes either fails or hands out pixels that cover what it says; drawing it on
// a canvas, fitted and at its own size, stays inside the canvas. A picture whose decoder takes no
// size (AVIF, JPEG XL) is decoded once, at its own size, and those pixels drawn both ways.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "picture/picture.h"

namespace zel_fuzz {

using zel::picture::Canvas;
using zel::picture::Pixels;

inline void check(bool ok) {
  if (!ok) std::abort();
}

// Decoding at the picture's own size is only tried where that is a sane amount of memory: the
// limits allow 800 MB, which is the decoders' business to refuse quickly, not the fuzzer's to pay.
constexpr std::int64_t kOwnSizeLimit = std::int64_t{256} * 256;
constexpr std::int64_t kDecodeLimit = std::int64_t{512} * 512;

// The pictures of the formats whose decoder takes no size, AVIF and JPEG XL, cost a full decode
// each time, which under the sanitizers is 90 ms for an AVIF of 400 x 300 and 9 ms for a JPEG XL
// of 32 x 32, mostly dav1d's and libjxl's pixel arithmetic, whose every comparison is traced. The
// fuzz build decodes them only up to ZEL_FUZZ_DECODE_PIXELS (8192, set by the CMake fuzz build;
// libavif and dav1d are told it too, so that no coded frame is larger than its container says):
// the syntax and the coding tools of both fit in a picture that size (AV1's 128 x 128 superblock
// in 128 x 64, two 64 x 64 tiles or grid cells, JPEG XL's 256 x 256 groups two across in 257 x 31);
// a larger picture repeats the same decoding over more blocks and takes more memory, which the unit
// tests measure. The exe's decoders take the limits of picture.h alone.
constexpr std::int64_t kOwnSizeDecodeLimit = ZEL_FUZZ_DECODE_PIXELS;

// Holds an opened picture (or none) to the checks above; the fuzz targets' common body. `own_size`
// for a format whose decoder takes no size.
inline int check_picture(std::unique_ptr<zel::picture::LoadedPicture> picture, bool own_size = false) {
  if (!picture) return 0;
  const int w = picture->width(), h = picture->height();
  check(w > 0 && h > 0 && w <= zel::picture::kMaxPictureSide && h <= zel::picture::kMaxPictureSide);
  check(std::int64_t{w} * h <= zel::picture::kMaxPicturePixels);
  const bool small = std::int64_t{w} * h <= kOwnSizeLimit;
  // Beyond a quarter megapixel each decode costs the fuzzer more time and memory than the new paths
  // it may find are worth; the memory larger sizes take is measured by the unit tests instead.
  if (std::int64_t{w} * h > (own_size ? kOwnSizeDecodeLimit : kDecodeLimit)) return 0;

  static Canvas canvas;  // kept from one input to the next, as the program keeps its canvas
  canvas.resize(64, 48);
  canvas.fill(0, 0, 63, 47, 0x00FF00FF);
  // Fitted to the screen with its proportions kept, and centred at its own size.
  const auto fitted = zel::picture::picture_rect(64, 48, w, h, true);
  const auto own = zel::picture::picture_rect(64, 48, w, h, false);

  Pixels px;
  px.background = 0x00C88028;  // transparent pixels composed over a margin colour
  auto check_pixels = [&] {
    check(px.width > 0 && px.height > 0 && px.stride >= px.width * 3);
    check(px.width <= w && px.height <= h);
    check(px.rgb.size() >= static_cast<std::size_t>(px.stride) * (px.height - 1) + px.width * 3u);
  };
  if (own_size) {
    // Decoded as the canvas decodes a picture once for several views, and drawn into two.
    if (!Canvas::decode(*picture, fitted.w, fitted.h, px, px.background)) return 0;
    check_pixels();
    check(px.width == w && px.height == h);
    const zel::picture::View whole{0, 0, 0, 0, 64, 48};
    canvas.draw(px, fitted.x, fitted.y, fitted.w, fitted.h, whole);
    canvas.draw(px, own.x, own.y, own.w, own.h, whole);
  } else {
    const int sizes[][2] = {{1, 1}, {64, 48}};
    for (const auto& s : sizes) {
      // Broken data fails every decode alike, and the draws below would only decode it again.
      if (!picture->decode(s[0], s[1], px)) return 0;
      check_pixels();
    }
    canvas.draw(*picture, fitted.x, fitted.y, fitted.w, fitted.h, 0x00FF00FF);
    if (small) canvas.draw(*picture, own.x, own.y, own.w, own.h);
  }
  const auto header = canvas.bmp_header();
  check(header[0] == 'B' && header[1] == 'M');
  check(canvas.image().data.size() >= static_cast<std::size_t>(canvas.image().stride()) * 48);
  return 0;
}

}  // namespace zel_fuzz
