// The colour-profile path: any bytes taken as the ICC profile of pixels of a layout the decoders
// hand over (one of those of the colour space the profile's header names, told by the input's size,
// so that each input builds one conversion), and, read as a PNG's gAMA and cHRM, as a gamma; every
// conversion made runs over pixels of every value, in place as the decoders run it.
#include <cstdint>
#include <vector>

#include "picture/codecs/colour.h"

namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void run(const zel::picture::codecs::ColourConversion& c) {
  std::vector<std::uint8_t> px(257 * 8);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37 + i / 251);
  const std::size_t pixels = px.size() / static_cast<std::size_t>(c.in_bytes());
  zel::picture::codecs::convert_in_place(c, px, pixels);
  if (px.size() != pixels * static_cast<std::size_t>(c.out_bytes())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::picture::codecs;
  const std::uint32_t space = size >= 20 ? be32(data + 16) : 0;
  Samples s = Samples::rgb8;
  if (space == 0x52474220) {  // 'RGB '
    const Samples rgb[] = {Samples::rgb8, Samples::rgba8, Samples::rgba16};
    s = rgb[size % 3];
  } else if (space == 0x47524159) {  // 'GRAY'
    const Samples grey[] = {Samples::grey_rgb8, Samples::grey_rgba8, Samples::grey_rgba16};
    s = grey[size % 3];
  } else if (space == 0x434D594B) {  // 'CMYK'
    s = size % 2 ? Samples::cmyk8_adobe : Samples::cmyk8;
  }
  if (auto c = icc_conversion(data, size, s)) run(*c);
  if (size >= 36) {
    std::uint32_t chrm[8];
    for (int k = 0; k < 8; ++k) chrm[k] = be32(data + 4 + 4 * k);
    const Samples png[] = {Samples::rgba8, Samples::grey_rgb8, Samples::rgba16};
    if (auto c = png_gamma_conversion(be32(data), chrm, png[size % 3])) run(*c);
  }
  return 0;
}
