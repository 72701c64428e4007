#include "platform/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zel::platform {
namespace {

constexpr double kLobes = 3.0;
constexpr double kPi = 3.14159265358979323846;

// Intermediate rows keep 6 fractional bits: 255 plus the largest overshoot of the filter still fits
// an int16, and the second pass then sums to 6 + kWeightBits fractional bits inside an int32.
constexpr int kRowBits = 6;
constexpr int kFirstShift = kWeightBits - kRowBits;
constexpr int kSecondShift = kWeightBits + kRowBits;

double lanczos(double t) {
  t = std::fabs(t);
  if (t < 1e-9) return 1.0;
  if (t >= kLobes) return 0.0;
  const double a = kPi * t;
  return kLobes * std::sin(a) * std::sin(a / kLobes) / (a * a);
}

inline std::uint8_t clamp_byte(std::int32_t v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

int to_pixel(double v, int limit) {
  // Half-up rounding, done in double so huge or negative values clamp instead of overflowing.
  const double r = std::floor(v + 0.5);
  if (!(r > 0)) return 0;  // also NaN
  if (r >= limit) return limit;
  return static_cast<int>(r);
}

// Vertical pass of one output row: a weighted sum of `taps` source rows over `count` bytes.
void filter_rows(const Pixels& src, int first_row, int taps, const std::int16_t* w, std::size_t offset,
                 std::size_t count, std::int32_t* sum, std::int16_t* out) {
  {
    const std::uint8_t* s = src.row(first_row) + offset;
    const std::int32_t w0 = w[0];
    for (std::size_t i = 0; i < count; ++i) sum[i] = w0 * s[i];
  }
  for (int k = 1; k < taps; ++k) {
    const std::int32_t wk = w[k];
    if (wk == 0) continue;
    const std::uint8_t* s = src.row(first_row + k) + offset;
    for (std::size_t i = 0; i < count; ++i) sum[i] += wk * s[i];
  }
  constexpr std::int32_t half = 1 << (kFirstShift - 1);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::int16_t>((sum[i] + half) >> kFirstShift);
  }
}

// Horizontal pass of one output row: RGB intermediate in, BGR canvas bytes out.
void filter_columns(const std::int16_t* row, int columns, int taps, const std::int32_t* start,
                    int start_offset, const std::int16_t* weight, std::uint8_t* out) {
  constexpr std::int32_t half = 1 << (kSecondShift - 1);
  for (int x = 0; x < columns; ++x) {
    const std::int16_t* p = row + static_cast<std::ptrdiff_t>(start[x] - start_offset) * 3;
    const std::int16_t* w = weight + static_cast<std::ptrdiff_t>(x) * taps;
    std::int32_t r = half, g = half, b = half;
    for (int k = 0; k < taps; ++k) {
      r += w[k] * p[3 * k];
      g += w[k] * p[3 * k + 1];
      b += w[k] * p[3 * k + 2];
    }
    out[3 * x] = clamp_byte(b >> kSecondShift);
    out[3 * x + 1] = clamp_byte(g >> kSecondShift);
    out[3 * x + 2] = clamp_byte(r >> kSecondShift);
  }
}

}  // namespace

PixelSpan covered_pixels(double pos, double size, int limit) {
  return {to_pixel(pos, limit), to_pixel(pos + size, limit)};
}

int build_axis_filter(int source_size, double pos, double size, PixelSpan out,
                      std::vector<std::int32_t>& start, std::vector<std::int16_t>& weight) {
  const double scale = source_size / size;  // source pixels per canvas pixel
  const double stretch = std::max(scale, 1.0);
  const double support = kLobes * stretch;
  const int taps = std::min(source_size, static_cast<int>(std::floor(2 * support)) + 2);
  const int count = out.end - out.begin;
  start.resize(count);
  weight.assign(static_cast<std::size_t>(count) * taps, 0);

  std::vector<double> w(taps);  // small: at most a few dozen taps, once per draw
  for (int i = 0; i < count; ++i) {
    const double centre = (out.begin + i + 0.5 - pos) * scale - 0.5;
    const int lo = static_cast<int>(std::ceil(centre - support));
    const int hi = static_cast<int>(std::floor(centre + support));
    const int first = std::clamp(std::max(lo, 0), 0, source_size - taps);
    std::fill(w.begin(), w.end(), 0.0);
    double total = 0;
    for (int j = lo; j <= hi; ++j) {
      const double v = lanczos((j - centre) / stretch);
      if (v == 0) continue;
      // Beyond the edge the edge pixel repeats.
      const int k = std::clamp(j, 0, source_size - 1) - first;
      w[k] += v;
      total += v;
    }
    std::int16_t* q = weight.data() + static_cast<std::size_t>(i) * taps;
    if (total == 0) {  // cannot happen with a positive support, but keep the sum exact regardless
      q[std::clamp(static_cast<int>(std::lround(centre)), 0, source_size - 1) - first] = 1 << kWeightBits;
    } else {
      int sum = 0, biggest = 0;
      for (int k = 0; k < taps; ++k) {
        q[k] = static_cast<std::int16_t>(std::lround(w[k] / total * (1 << kWeightBits)));
        sum += q[k];
        if (q[k] > q[biggest]) biggest = k;
      }
      // Rounding leftovers go to the largest tap so a flat colour stays exactly flat.
      q[biggest] = static_cast<std::int16_t>(q[biggest] + ((1 << kWeightBits) - sum));
    }
    start[i] = first;
  }
  return taps;
}

void resample_into(const Pixels& src, Image& dst, double x, double y, double w, double h,
                   ResampleBuffers& b) {
  const PixelSpan xs = covered_pixels(x, w, dst.width);
  const PixelSpan ys = covered_pixels(y, h, dst.height);
  if (xs.empty() || ys.empty() || src.width <= 0 || src.height <= 0) return;

  const int x_taps = build_axis_filter(src.width, x, w, xs, b.x_start, b.x_weight);
  const int y_taps = build_axis_filter(src.height, y, h, ys, b.y_start, b.y_weight);

  // Only the source columns the visible canvas columns read are filtered vertically.
  const int columns = xs.end - xs.begin;
  const int col_lo = *std::min_element(b.x_start.begin(), b.x_start.end());
  const int col_hi = *std::max_element(b.x_start.begin(), b.x_start.end()) + x_taps;
  const std::size_t count = static_cast<std::size_t>(col_hi - col_lo) * 3;
  b.sum.resize(count);
  b.row.resize(count);

  for (int oy = ys.begin; oy < ys.end; ++oy) {
    const int i = oy - ys.begin;
    filter_rows(src, b.y_start[i], y_taps, b.y_weight.data() + static_cast<std::size_t>(i) * y_taps,
                static_cast<std::size_t>(col_lo) * 3, count, b.sum.data(), b.row.data());
    filter_columns(b.row.data(), columns, x_taps, b.x_start.data(), col_lo, b.x_weight.data(),
                   dst.row(oy) + static_cast<std::size_t>(xs.begin) * 3);
  }
}

}  // namespace zel::platform
