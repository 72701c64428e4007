// What every picture fuzz target checks: a picture that opens has a size within the limits;
// decoding it at two sizes either fails or hands out pixels that cover what it says; drawing it on
// a canvas, fitted and at its own size, stays inside the canvas.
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

// Holds an opened picture (or none) to the checks above; the fuzz targets' common body.
inline int check_picture(std::unique_ptr<zel::picture::LoadedPicture> picture) {
  if (!picture) return 0;
  const int w = picture->width(), h = picture->height();
  check(w > 0 && h > 0 && w <= zel::picture::kMaxPictureSide && h <= zel::picture::kMaxPictureSide);
  check(std::int64_t{w} * h <= zel::picture::kMaxPicturePixels);
  const bool small = std::int64_t{w} * h <= kOwnSizeLimit;
  // Beyond a quarter megapixel each decode costs the fuzzer more time and memory than the new paths
  // it may find are worth; the memory larger sizes take is measured by the unit tests instead.
  if (std::int64_t{w} * h > kDecodeLimit) return 0;

  Pixels px;
  px.background = 0x00C88028;  // transparent pixels composed over a margin colour
  const int sizes[][2] = {{1, 1}, {64, 48}};
  for (const auto& s : sizes) {
    // Broken data fails every decode alike, and the draws below would only decode it again.
    if (!picture->decode(s[0], s[1], px)) return 0;
    check(px.width > 0 && px.height > 0 && px.stride >= px.width * 3);
    check(px.width <= w && px.height <= h);
    check(px.rgb.size() >= static_cast<std::size_t>(px.stride) * (px.height - 1) + px.width * 3u);
  }

  static Canvas canvas;  // kept from one input to the next, as the program keeps its canvas
  canvas.resize(64, 48);
  canvas.fill(0, 0, 63, 47, 0x00FF00FF);
  // Fitted to the screen with its proportions kept, and centred at its own size.
  const auto fitted = zel::picture::picture_rect(64, 48, w, h, true);
  canvas.draw(*picture, fitted.x, fitted.y, fitted.w, fitted.h, 0x00FF00FF);
  if (small) {
    const auto own = zel::picture::picture_rect(64, 48, w, h, false);
    canvas.draw(*picture, own.x, own.y, own.w, own.h);
  }
  const auto header = canvas.bmp_header();
  check(header[0] == 'B' && header[1] == 'M');
  check(canvas.image().data.size() >= static_cast<std::size_t>(canvas.image().stride()) * 48);
  return 0;
}

}  // namespace zel_fuzz
