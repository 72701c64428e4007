// What a JPEG will make libjpeg-turbo hold, told from its markers the way the library reads them
// (jdmarker.c, jdinput.c, jdcoefct.c), before any memory is taken for the picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "picture/codecs/formats.h"

namespace zel::picture::codecs {
namespace {

constexpr std::uint64_t kBlockBytes = 64 * 2;  // 8 x 8 coefficients of 16 bits
constexpr int kMaxComponents = 10;
constexpr int kMaxSampling = 4;

struct Component {
  int h = 0, v = 0;
};

struct Frame {
  bool seen = false, progressive = false, arithmetic = false;
  std::uint32_t width = 0, height = 0;
  int components = 0;
  Component c[kMaxComponents];
};

std::uint64_t round_up_div(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }
std::uint64_t round_up(std::uint64_t a, std::uint64_t b) { return round_up_div(a, b) * b; }

// The blocks of every component, each rounded up to whole sampling units, as jdcoefct.c asks for
// its whole-picture arrays.
std::uint64_t coefficient_bytes(const Frame& f) {
  int max_h = 1, max_v = 1;
  for (int i = 0; i < f.components; ++i) {
    max_h = std::max(max_h, f.c[i].h);
    max_v = std::max(max_v, f.c[i].v);
  }
  std::uint64_t total = 0;
  for (int i = 0; i < f.components; ++i) {
    const std::uint64_t w_blocks = round_up_div(std::uint64_t{f.width} * f.c[i].h, std::uint64_t(max_h) * 8);
    const std::uint64_t h_blocks = round_up_div(std::uint64_t{f.height} * f.c[i].v, std::uint64_t(max_v) * 8);
    total += round_up(w_blocks, f.c[i].h) * round_up(h_blocks, f.c[i].v) * kBlockBytes;
  }
  return total;
}

// The next marker from at on, as the library finds it: bytes other than 0xFF skipped, fill bytes
// 0xFF swallowed, a stuffed 0xFF 0x00 passed over. 0 at the end of the bytes.
int next_marker(const std::vector<std::uint8_t>& b, std::size_t& at) {
  int marker = 0;
  while (marker == 0) {
    while (at < b.size() && b[at] != 0xFF) ++at;
    while (at < b.size() && b[at] == 0xFF) ++at;
    if (at >= b.size()) return 0;
    marker = b[at++];
  }
  return marker;
}

// A start-of-frame segment's payload of length bytes (the length field's two counted): the size,
// the components and their sampling. False when the library would refuse it.
bool read_frame_header(int marker, const std::uint8_t* p, std::size_t length, Frame& frame) {
  if (frame.seen || length < 8) return false;
  frame.seen = true;
  frame.progressive = marker == 0xC2 || marker == 0xCA;
  frame.arithmetic = marker == 0xC9 || marker == 0xCA;
  frame.height = (std::uint32_t{p[1]} << 8) | p[2];
  frame.width = (std::uint32_t{p[3]} << 8) | p[4];
  frame.components = p[5];
  if (frame.width == 0 || frame.height == 0 || frame.components <= 0 || frame.components > kMaxComponents ||
      length != 8 + 3 * std::size_t(frame.components)) {
    return false;
  }
  for (int i = 0; i < frame.components; ++i) {
    frame.c[i].h = p[6 + 3 * i + 1] >> 4;
    frame.c[i].v = p[6 + 3 * i + 1] & 15;
    if (frame.c[i].h < 1 || frame.c[i].h > kMaxSampling || frame.c[i].v < 1 || frame.c[i].v > kMaxSampling) {
      return false;
    }
  }
  return true;
}

// Segments the library reads past on the way to the first scan: tables, restart interval, comment,
// DNL and application segments.
bool passed_over(int marker) {
  switch (marker) {
    case 0xC4:
    case 0xCC:
    case 0xDB:
    case 0xDD:
    case 0xFE:
    case 0xDC:
      return true;
    default:
      return marker >= 0xE0 && marker <= 0xEF;
  }
}

// The coefficient bytes held whole (0 when none), and the frame they belong to.
std::uint64_t whole_coefficients(const std::vector<std::uint8_t>& b, Frame& frame) {
  if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8) return 0;
  std::size_t at = 2;
  for (;;) {
    const int marker = next_marker(b, at);
    if (marker == 0) return 0;
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no parameters
    if (marker == 0xD8 || marker == 0xD9) return 0;                      // a second start, the end
    if (at + 2 > b.size()) return 0;
    const std::size_t length = (std::size_t{b[at]} << 8) | b[at + 1];
    if (length < 2 || at + length > b.size()) return 0;
    const std::uint8_t* p = &b[at + 2];

    switch (marker) {
      case 0xC0:  // baseline
      case 0xC1:  // extended sequential
      case 0xC2:  // progressive
      case 0xC9:  // sequential, arithmetic coding
      case 0xCA:  // progressive, arithmetic coding
        if (!read_frame_header(marker, p, length, frame)) return 0;
        break;
      case 0xDA: {  // the first scan decides
        if (!frame.seen || length < 3) return 0;
        const int in_scan = p[0];
        return frame.progressive || in_scan < frame.components ? coefficient_bytes(frame) : 0;
      }
      default:
        // Lossless, hierarchical or unknown: the library refuses the file.
        if (!passed_over(marker)) return 0;
        break;
    }
    at += length;
  }
}

}  // namespace

std::uint64_t jpeg_whole_coefficient_bytes(const std::vector<std::uint8_t>& b) {
  Frame frame;
  return whole_coefficients(b, frame);
}

bool jpeg_coefficients_acceptable(const std::vector<std::uint8_t>& b) {
  Frame frame;
  const std::uint64_t bytes = whole_coefficients(b, frame);
  if (bytes == 0) return true;
  if (frame.arithmetic) return bytes <= kMaxArithmeticJpegCoefficientBytes;
  return bytes <= kMaxJpegCoefficientBytes && bytes <= kMaxCoefficientBytesPerFileByte * b.size();
}

}  // namespace zel::picture::codecs
