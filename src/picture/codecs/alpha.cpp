// Transparent pixels over the margin colour, for the formats that carry an alpha channel.
#include <algorithm>
#include <cstdint>

#include "picture/codecs/colour.h"
#include "picture/codecs/formats.h"

namespace zel::picture::codecs {
namespace {

// x / 255, rounded, at most 255 (a premultiplied colour above its alpha is out of range).
inline std::uint8_t div255(std::uint32_t x) {
  return static_cast<std::uint8_t>(std::min<std::uint32_t>((x + 127) / 255, 255));
}

}  // namespace

void compose_over(const std::uint8_t* rgba, std::size_t pixels, bool premultiplied, std::uint32_t background,
                  std::uint8_t* rgb) {
  const std::uint32_t bg[3] = {background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF};
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* s = rgba + 4 * i;
    const std::uint32_t a = s[3];
    std::uint8_t c[3];
    for (int k = 0; k < 3; ++k) {
      // Straight colours are weighed by alpha; premultiplied ones already are (and never exceed it).
      const std::uint32_t own = premultiplied ? std::uint32_t{s[k]} * 255 : std::uint32_t{s[k]} * a;
      c[k] = div255(own + bg[k] * (255 - a));
    }
    // Read whole before written: in place, pixel i's three bytes overlap pixel i's own four only.
    std::uint8_t* d = rgb + 3 * i;
    d[0] = c[0];
    d[1] = c[1];
    d[2] = c[2];
  }
}

void finish_rgba(std::vector<std::uint8_t>& px, int w, int h, const ColourConversion* conversion, bool premultiplied,
                 int orientation, Pixels& out) {
  const std::size_t pixels = static_cast<std::size_t>(w) * h;
  if (conversion) convert_in_place(*conversion, px, pixels);
  compose_over(px.data(), pixels, premultiplied && !conversion, out.background, px.data());
  px.resize(pixels * 3);
  if (orientation != 1) {
    orient(px, w, h, orientation, out);
    return;
  }
  out.width = w;
  out.height = h;
  out.stride = w * 3;
}

}  // namespace zel::picture::codecs
