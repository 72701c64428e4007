// HDR pictures (PQ and HLG) on an sRGB screen, by the rule colour.h gives. The curves are tables: the
// signal's 65536 levels to linear light, and linear light to 8-bit sRGB at 16384 steps (finer than
// half a level where sRGB's curve is steepest).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "picture/codecs/colour.h"

namespace zel::picture::codecs {
namespace {

constexpr double kReferenceWhiteNits = 203;  // ITU-R BT.2408
constexpr double kHlgPeakNits = 1000;        // the reference HLG display
constexpr double kKnee = 0.8;                // where the shoulder begins, sRGB white being 1.0
constexpr int kEncodeSteps = 16384;

using Matrix = std::array<double, 9>;

Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
  }
  return m;
}

bool invert(const Matrix& m, Matrix& out) {
  const double det =
      m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (std::fabs(det) < 1e-12) return false;
  out = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
         (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
         (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
  return true;
}

// Linear RGB of these chromaticities (white, red, green, blue) to CIE XYZ, white at Y = 1.
bool rgb_to_xyz(const double (&xy)[8], Matrix& out) {
  for (int i = 1; i < 8; i += 2) {
    if (xy[i] <= 0) return false;
  }
  const Matrix primaries = {xy[2] / xy[3],
                            xy[4] / xy[5],
                            xy[6] / xy[7],
                            1,
                            1,
                            1,
                            (1 - xy[2] - xy[3]) / xy[3],
                            (1 - xy[4] - xy[5]) / xy[5],
                            (1 - xy[6] - xy[7]) / xy[7]};
  Matrix inverse;
  if (!invert(primaries, inverse)) return false;
  const double white[3] = {xy[0] / xy[1], 1, (1 - xy[0] - xy[1]) / xy[1]};
  double s[3];
  for (int r = 0; r < 3; ++r)
    s[r] = inverse[3 * r] * white[0] + inverse[3 * r + 1] * white[1] + inverse[3 * r + 2] * white[2];
  Matrix m = primaries;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m[3 * r + c] *= s[c];
  }
  out = m;
  return true;
}

double pq_nits(double e) {
  constexpr double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
  const double p = std::pow(e, 1 / m2);
  return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// HLG's inverse OETF: scene light in [0, 1].
double hlg_scene(double e) {
  constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
  return e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
}

double shoulder(double x) { return x <= kKnee ? x : kKnee + (1 - kKnee) * (1 - std::exp(-(x - kKnee) / (1 - kKnee))); }

inline std::uint8_t to8(std::uint16_t v) { return static_cast<std::uint8_t>((v * 65281u + 8388608u) >> 24); }

class HdrConversion final : public ColourConversion {
 public:
  HdrConversion(bool hlg, const Matrix& to_srgb)
      : hlg_(hlg), to_srgb_(to_srgb), decode_(65536), encode_(kEncodeSteps + 1) {
    for (int v = 0; v < 65536; ++v) {
      const double e = v / 65535.0;
      // PQ: display light relative to reference white; HLG: scene light, the OOTF applied per pixel.
      decode_[v] = static_cast<float>(hlg ? hlg_scene(e) : pq_nits(e) / kReferenceWhiteNits);
    }
    for (int i = 0; i <= kEncodeSteps; ++i) {
      const double x = static_cast<double>(i) / kEncodeSteps;
      const double s = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      encode_[i] = static_cast<std::uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255));
    }
  }
  int in_bytes() const override { return 8; }
  int out_bytes() const override { return 4; }
  void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) const override {
    for (std::size_t i = 0; i < pixels; ++i, in += 8, out += 4) {
      std::uint16_t s[4];
      std::memcpy(s, in, 8);
      double r = decode_[s[0]], g = decode_[s[1]], b = decode_[s[2]];
      if (hlg_) {
        // The OOTF on BT.2100's luminance: Fd = Lw Ys^(gamma - 1) E, gamma 1.2.
        const double ys = 0.2627 * r + 0.6780 * g + 0.0593 * b;
        const double gain = ys > 0 ? kHlgPeakNits / kReferenceWhiteNits * std::pow(ys, 0.2) : 0;
        r *= gain, g *= gain, b *= gain;
      }
      const Matrix& m = to_srgb_;
      double c[3] = {m[0] * r + m[1] * g + m[2] * b, m[3] * r + m[4] * g + m[5] * b, m[6] * r + m[7] * g + m[8] * b};
      const double top = std::max({c[0], c[1], c[2]});
      if (top > kKnee) {
        const double scale = shoulder(top) / top;
        for (double& v : c) v *= scale;
      }
      // Read whole before written: in place, pixel i's output overlaps pixel i's own input only.
      for (int k = 0; k < 3; ++k) {
        const double v = std::clamp(c[k], 0.0, 1.0);
        out[k] = encode_[static_cast<std::size_t>(v * kEncodeSteps + 0.5)];
      }
      out[3] = to8(s[3]);
    }
  }

 private:
  bool hlg_;
  Matrix to_srgb_;
  std::vector<float> decode_;
  std::vector<std::uint8_t> encode_;
};

}  // namespace

std::unique_ptr<ColourConversion> hdr_conversion(int primaries, int transfer) {
  if (transfer != cicp::kTransferPq && transfer != cicp::kTransferHlg) return nullptr;
  double from[8], srgb[8];
  if (!cicp_chromaticities(primaries, from)) cicp_chromaticities(cicp::kBt2020, from);
  cicp_chromaticities(cicp::kBt709, srgb);
  Matrix to_xyz, srgb_to_xyz, xyz_to_srgb;
  if (!rgb_to_xyz(from, to_xyz) || !rgb_to_xyz(srgb, srgb_to_xyz) || !invert(srgb_to_xyz, xyz_to_srgb)) return nullptr;
  return std::make_unique<HdrConversion>(transfer == cicp::kTransferHlg, multiply(xyz_to_srgb, to_xyz));
}

}  // namespace zel::picture::codecs
