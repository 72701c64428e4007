// Helpers shared by the picture tests: fixture files, a picture that hands out given pixels, and
// reading pixels back out of a canvas.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "picture/codecs/decoders.h"
#include "picture/picture.h"

namespace zel::picture::testing {

inline std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(ZEL_FIXTURES_DIR) + "/pictures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// A 0x00BBGGRR colour as the canvas takes it.
inline std::uint32_t colour_of(Rgb c) {
  return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
         (static_cast<std::uint32_t>(c.b) << 16);
}

inline Rgb pixel(const Image& im, int x, int y) {
  const std::uint8_t* p = im.row(y) + 3 * x;
  return {p[2], p[1], p[0]};
}

inline Rgb pixel(const Pixels& px, int x, int y) {
  const std::uint8_t* p = px.row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// Pixels made by a function of the coordinates.
template <typename F>
Pixels make_pixels(int w, int h, F colour_at) {
  Pixels px;
  px.width = w;
  px.height = h;
  px.stride = w * 3;
  px.rgb.resize(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = colour_at(x, y);
      std::uint8_t* p = px.rgb.data() + static_cast<std::size_t>(y) * px.stride + 3 * x;
      p[0] = static_cast<std::uint8_t>(c.r);
      p[1] = static_cast<std::uint8_t>(c.g);
      p[2] = static_cast<std::uint8_t>(c.b);
    }
  }
  return px;
}

// A picture already in memory; remembers what size the canvas asked for.
class FakePicture : public LoadedPicture {
 public:
  explicit FakePicture(Pixels px, bool decodes = true) : px_(std::move(px)), decodes_(decodes) {}
  int width() const override { return px_.width; }
  int height() const override { return px_.height; }
  bool decode(int want_w, int want_h, Pixels& out) override {
    ++decodes;
    wanted_w = want_w;
    wanted_h = want_h;
    if (!decodes_) return false;
    out = px_;
    return true;
  }
  int decodes = 0;
  int wanted_w = 0, wanted_h = 0;

 private:
  Pixels px_;
  bool decodes_;
};

// Peak signal-to-noise ratio of two equally sized RGB buffers, in dB (99 when identical).
inline double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double se = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    se += d * d;
  }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.size() / se);
}

// The tightly packed RGB bytes of decoded pixels.
inline std::vector<std::uint8_t> packed(const Pixels& px) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(px.width) * px.height * 3);
  for (int y = 0; y < px.height; ++y) out.insert(out.end(), px.row(y), px.row(y) + px.width * 3);
  return out;
}

// A colour at full scale, 0 to 1 a channel, as the tests that make pictures with an encoder give it.
struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};

inline Rgb eight_bits(const Rgba& c) {
  return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
}

// The largest difference of a channel between two colours.
inline int distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// The largest difference between decoded pixels and what `expected` says of each of them.
inline int worst(const Pixels& px, const std::function<Rgb(int, int)>& expected) {
  int d = 0;
  for (int y = 0; y < px.height; ++y) {
    for (int x = 0; x < px.width; ++x) d = std::max(d, distance(pixel(px, x, y), expected(x, y)));
  }
  return d;
}

// The PQ (SMPTE ST 2084) signal of a light in nits.
inline double pq_signal(double nits) {
  constexpr double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
  const double y = std::pow(nits / 10000, m1);
  return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

// A file's bytes, empty when it cannot be read.
inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens a picture's bytes and decodes it whole over `margin`: false when it does not open, does not
// decode, or comes out at another size than it announced.
inline bool decode_whole(const std::vector<std::uint8_t>& bytes, Pixels& px, Rgb margin) {
  auto pic = codecs::open_picture(bytes);
  if (!pic) return false;
  px.background = colour_of(margin);
  return pic->decode(pic->width(), pic->height(), px) && px.width == pic->width() && px.height == pic->height();
}

}  // namespace zel::picture::testing
