#include "picture/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZEL_RESAMPLE_SSE2 1
#else
#define ZEL_RESAMPLE_SSE2 0
#endif

namespace zel::picture {
namespace {

constexpr double kLobes = 3.0;
constexpr double kPi = 3.14159265358979323846;

// Intermediate rows keep 6 fractional bits: 255 plus the largest overshoot of the filter still fits
// an int16, and the second pass then sums to 6 + kWeightBits fractional bits inside an int32.
constexpr int kRowBits = 6;
constexpr int kFirstShift = kWeightBits - kRowBits;
constexpr int kSecondShift = kWeightBits + kRowBits;
// Taps the vectorised passes take; beyond (shrinking by more than about 10) the plain loops run.
constexpr int kMaxTaps = 64;

double lanczos(double t) {
  t = std::fabs(t);
  if (t < 1e-9) return 1.0;
  if (t >= kLobes) return 0.0;
  const double a = kPi * t;
  return kLobes * std::sin(a) * std::sin(a / kLobes) / (a * a);
}

// Catmull-Rom cubic: interpolates with a small negative lobe, so enlarged hard edges barely ring.
double catmull_rom(double t) {
  t = std::fabs(t);
  if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
  if (t < 2) return ((-0.5 * t + 2.5) * t - 4) * t + 2;
  return 0;
}

inline std::uint8_t clamp_byte(std::int32_t v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

int to_pixel(double v, int limit) {
  // Half-up rounding, done in double so huge or negative values clamp instead of overflowing.
  const double r = std::floor(v + 0.5);
  if (!(r > 0)) return 0;  // also NaN
  if (r >= limit) return limit;
  return static_cast<int>(r);
}

// Vertical pass of one output row: a weighted sum of `taps` source rows over `count` bytes from
// `offset` on.
void filter_rows(const std::uint8_t* const* rows, int taps, const std::int16_t* w, std::size_t offset,
                 std::size_t count, std::int32_t* sum, std::int16_t* out) {
  {
    const std::uint8_t* s = rows[0] + offset;
    const std::int32_t w0 = w[0];
    for (std::size_t i = 0; i < count; ++i) sum[i] = w0 * s[i];
  }
  for (int k = 1; k < taps; ++k) {
    const std::int32_t wk = w[k];
    if (wk == 0) continue;
    const std::uint8_t* s = rows[k] + offset;
    for (std::size_t i = 0; i < count; ++i) sum[i] += wk * s[i];
  }
  constexpr std::int32_t half = 1 << (kFirstShift - 1);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<std::int16_t>((sum[i] + half) >> kFirstShift);
  }
}

// Horizontal pass of one output row: RGB intermediate in, BGR canvas bytes out.
void filter_columns(const std::int16_t* row, int columns, int taps, const std::int32_t* start, int start_offset,
                    const std::int16_t* weight, std::uint8_t* out) {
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

#if ZEL_RESAMPLE_SSE2
// The same two passes with SSE2: pairs of taps multiplied and added in one step (pmaddwd) on
// 16-bit values.

void filter_rows_sse2(const std::uint8_t* const* rows, int taps, const std::int16_t* w, std::size_t count,
                      std::int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi32(1 << (kFirstShift - 1));
  __m128i pair[kMaxTaps / 2 + 1];
  const int pairs = (taps + 1) / 2;
  for (int j = 0; j < pairs; ++j) {
    const std::uint16_t lo = static_cast<std::uint16_t>(w[2 * j]);
    const std::uint16_t hi = 2 * j + 1 < taps ? static_cast<std::uint16_t>(w[2 * j + 1]) : 0;
    pair[j] = _mm_set1_epi32(static_cast<int>(lo | (std::uint32_t{hi} << 16)));
  }
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i a0 = half, a1 = half, a2 = half, a3 = half;
    for (int j = 0; j < pairs; ++j) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * j] + i));
      const __m128i y =
          2 * j + 1 < taps ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2 * j + 1] + i)) : zero;
      const __m128i xl = _mm_unpacklo_epi8(x, zero), xh = _mm_unpackhi_epi8(x, zero);
      const __m128i yl = _mm_unpacklo_epi8(y, zero), yh = _mm_unpackhi_epi8(y, zero);
      a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(xl, yl), pair[j]));
      a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(xl, yl), pair[j]));
      a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(xh, yh), pair[j]));
      a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(xh, yh), pair[j]));
    }
    a0 = _mm_srai_epi32(a0, kFirstShift);
    a1 = _mm_srai_epi32(a1, kFirstShift);
    a2 = _mm_srai_epi32(a2, kFirstShift);
    a3 = _mm_srai_epi32(a3, kFirstShift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a0, a1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_packs_epi32(a2, a3));
  }
  for (; i < count; ++i) {
    std::int32_t s = 1 << (kFirstShift - 1);
    for (int k = 0; k < taps; ++k) s += w[k] * rows[k][i];
    out[i] = static_cast<std::int16_t>(s >> kFirstShift);
  }
}

// Reads 4 values from each tap's pixel (its own 3 and the next one's red, which the weights of
// the pair land in a lane that is thrown away): the row needs 4 values of zeros after its end.
void filter_columns_sse2(const std::int16_t* row, int columns, int pairs, const std::int32_t* start, int start_offset,
                         const std::int32_t* pair_weights, std::uint8_t* out) {
  const __m128i half = _mm_set1_epi32(1 << (kSecondShift - 1));
  for (int x = 0; x < columns; ++x) {
    const std::int16_t* p = row + static_cast<std::ptrdiff_t>(start[x] - start_offset) * 3;
    const std::int32_t* wp = pair_weights + static_cast<std::ptrdiff_t>(x) * pairs;
    __m128i acc = half;
    for (int j = 0; j < pairs; ++j, p += 6) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 3));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_set1_epi32(wp[j])));
    }
    // Lanes r, g, b, junk to b, g, r, junk, then clamped to bytes.
    acc = _mm_srai_epi32(_mm_shuffle_epi32(acc, _MM_SHUFFLE(3, 0, 1, 2)), kSecondShift);
    const __m128i px = _mm_packus_epi16(_mm_packs_epi32(acc, acc), acc);
    const std::uint32_t bgr = static_cast<std::uint32_t>(_mm_cvtsi128_si32(px));
    if (x + 1 < columns) {
      std::memcpy(out + 3 * x, &bgr, 4);  // the fourth byte is the next pixel's, written next
    } else {
      out[3 * x] = static_cast<std::uint8_t>(bgr);
      out[3 * x + 1] = static_cast<std::uint8_t>(bgr >> 8);
      out[3 * x + 2] = static_cast<std::uint8_t>(bgr >> 16);
    }
  }
}
#endif

// One output pixel's weights in fixed point, 1.0 = 1 << kWeightBits: each real weight over the total,
// rounded, the rounding leftovers given to the largest tap so that a flat colour stays exactly flat.
void quantise_taps(const std::vector<double>& w, double total, std::int16_t* q) {
  const int room = static_cast<int>(w.size());
  int sum = 0, biggest = 0;
  for (int k = 0; k < room; ++k) {
    q[k] = static_cast<std::int16_t>(std::lround(w[k] / total * (1 << kWeightBits)));
    sum += q[k];
    if (q[k] > q[biggest]) biggest = k;
  }
  q[biggest] = static_cast<std::int16_t>(q[biggest] + ((1 << kWeightBits) - sum));
}

// Every pixel gets the same number of taps, its window kept inside the picture (trimming may have
// moved a window's start to the right): rows of `room` weights become rows of `taps`.
void equalise_taps(int source_size, int room, int taps, std::vector<std::int32_t>& start,
                   std::vector<std::int16_t>& weight) {
  const int count = static_cast<int>(start.size());
  std::vector<std::int16_t> tmp(taps);
  for (int i = 0; i < count; ++i) {
    const std::int16_t* from = weight.data() + static_cast<std::size_t>(i) * room;
    std::int16_t* to = weight.data() + static_cast<std::size_t>(i) * taps;
    const int shift = std::max(0, start[i] + taps - source_size);  // window moved left by this
    std::fill(tmp.begin(), tmp.end(), std::int16_t{0});
    for (int k = 0; k + shift < taps; ++k) tmp[k + shift] = from[k];
    std::copy(tmp.begin(), tmp.end(), to);
    start[i] -= shift;
  }
  weight.resize(static_cast<std::size_t>(count) * taps);
}

}  // namespace

PixelSpan covered_pixels(double pos, double size, int limit) {
  return {to_pixel(pos, limit), to_pixel(pos + size, limit)};
}

int build_axis_filter(int source_size, double pos, double size, PixelSpan out, std::vector<std::int32_t>& start,
                      std::vector<std::int16_t>& weight) {
  // At its own size the picture stands on whole pixels, the first at round(pos) as the span has it:
  // copied pixel for pixel, not shifted by a fraction (which would smear every hard edge).
  if (source_size == size) pos = std::floor(pos + 0.5);
  const double scale = source_size / size;  // source pixels per canvas pixel
  // Shrinking: Lanczos widened by the scale, covering every source pixel. Enlarging: Catmull-Rom.
  const bool shrinking = scale >= 1.0;
  double (*const kernel)(double) = shrinking ? lanczos : catmull_rom;
  const double stretch = std::max(scale, 1.0);
  const double support = (shrinking ? kLobes : 2.0) * stretch;
  // Room for every tap first; trimmed to the taps that carry weight below.
  const int room = std::min(source_size, static_cast<int>(std::floor(2 * support)) + 2);
  const int count = out.end - out.begin;
  start.resize(count);
  weight.assign(static_cast<std::size_t>(count) * room, 0);

  std::vector<double> w(room);  // small: at most a few dozen taps, once per draw
  int taps = 1;
  for (int i = 0; i < count; ++i) {
    const double centre = (out.begin + i + 0.5 - pos) * scale - 0.5;
    const int lo = static_cast<int>(std::ceil(centre - support));
    const int hi = static_cast<int>(std::floor(centre + support));
    int first = std::clamp(std::max(lo, 0), 0, source_size - room);
    std::fill(w.begin(), w.end(), 0.0);
    double total = 0;
    for (int j = lo; j <= hi; ++j) {
      const double v = kernel((j - centre) / stretch);
      if (v == 0) continue;
      // Beyond the edge the edge pixel repeats.
      const int k = std::clamp(j, 0, source_size - 1) - first;
      w[k] += v;
      total += v;
    }
    std::int16_t* q = weight.data() + static_cast<std::size_t>(i) * room;
    if (total == 0) {  // cannot happen with a positive support, but keep the sum exact regardless
      q[std::clamp(static_cast<int>(std::lround(centre)), 0, source_size - 1) - first] = 1 << kWeightBits;
    } else {
      quantise_taps(w, total, q);
    }
    // Taps that rounded to nothing at either end are dropped.
    int a = 0, z = room - 1;
    while (q[a] == 0) ++a;
    while (q[z] == 0) --z;
    if (a > 0) {
      std::copy(q + a, q + z + 1, q);
      std::fill(q + (z - a + 1), q + room, std::int16_t{0});
    }
    start[i] = first + a;
    taps = std::max(taps, z - a + 1);
  }
  equalise_taps(source_size, room, taps, start, weight);
  return taps;
}

bool resample_has_vector_passes() { return ZEL_RESAMPLE_SSE2 != 0; }

bool ResamplePlan::prepare(int src_w, int src_h, Image& dst, double x, double y, double w, double h, const View& view,
                           ResampleBuffers& b) {
  rows_ = 0;
  // The view's pixels that lie on dst.
  const int x0 = std::max(view.x0, -view.dx), x1 = std::min(view.x1, dst.width - view.dx);
  const int y0 = std::max(view.y0, -view.dy), y1 = std::min(view.y1, dst.height - view.dy);
  if (x1 <= 0 || y1 <= 0) return false;
  PixelSpan xs = covered_pixels(x, w, x1);
  PixelSpan ys = covered_pixels(y, h, y1);
  xs.begin = std::max(xs.begin, x0);
  ys.begin = std::max(ys.begin, y0);
  if (xs.empty() || ys.empty() || src_w <= 0 || src_h <= 0) return false;

  x_taps_ = build_axis_filter(src_w, x, w, xs, b.x_start, b.x_weight);
  y_taps_ = build_axis_filter(src_h, y, h, ys, b.y_start, b.y_weight);
  rows_ = ys.end - ys.begin;
  b.y_lowest.resize(rows_);
  std::int32_t lowest = src_h;
  for (int i = rows_ - 1; i >= 0; --i) b.y_lowest[i] = lowest = std::min(lowest, b.y_start[i]);

  // Only the source columns the visible canvas columns read are filtered vertically.
  columns_ = xs.end - xs.begin;
  col_lo_ = *std::min_element(b.x_start.begin(), b.x_start.end());
  const int col_hi = *std::max_element(b.x_start.begin(), b.x_start.end()) + x_taps_;
  count_ = static_cast<std::size_t>(col_hi - col_lo_) * 3;
  b.sum.resize(count_);
  // Zeros past the end: the horizontal pass reads whole pairs of taps and 4 values a pixel.
  b.row.assign(count_ + 16, 0);

#if ZEL_RESAMPLE_SSE2
  pairs_ = (x_taps_ + 1) / 2;
  b.x_pair.resize(static_cast<std::size_t>(columns_) * pairs_);
  for (int i = 0; i < columns_; ++i) {
    const std::int16_t* q = b.x_weight.data() + static_cast<std::size_t>(i) * x_taps_;
    for (int j = 0; j < pairs_; ++j) {
      const std::uint16_t lo = static_cast<std::uint16_t>(q[2 * j]);
      const std::uint16_t hi = 2 * j + 1 < x_taps_ ? static_cast<std::uint16_t>(q[2 * j + 1]) : 0;
      b.x_pair[static_cast<std::size_t>(i) * pairs_ + j] = static_cast<std::int32_t>(lo | (std::uint32_t{hi} << 16));
    }
  }
#endif
  dst_ = &dst;
  b_ = &b;
  first_out_ = ys.begin;
  x_begin_ = xs.begin;
  dx_ = view.dx;
  dy_ = view.dy;
  return true;
}

int ResamplePlan::first_row(int i) const { return b_->y_start[i]; }

int ResamplePlan::lowest_row_from(int i) const { return i < rows_ ? b_->y_lowest[i] : INT32_MAX; }

void ResamplePlan::write(int i, const std::uint8_t* const* rows) const {
  ResampleBuffers& b = *b_;
  const std::int16_t* yw = b.y_weight.data() + static_cast<std::size_t>(i) * y_taps_;
  std::uint8_t* out = dst_->row(first_out_ + i + dy_) + static_cast<std::size_t>(x_begin_ + dx_) * 3;
  const std::size_t offset = static_cast<std::size_t>(col_lo_) * 3;
#if ZEL_RESAMPLE_SSE2
  if (y_taps_ <= kMaxTaps && !b.plain_loops) {
    const std::uint8_t* from[kMaxTaps];
    for (int k = 0; k < y_taps_; ++k) from[k] = rows[k] + offset;
    filter_rows_sse2(from, y_taps_, yw, count_, b.row.data());
    filter_columns_sse2(b.row.data(), columns_, pairs_, b.x_start.data(), col_lo_, b.x_pair.data(), out);
    return;
  }
#endif
  filter_rows(rows, y_taps_, yw, offset, count_, b.sum.data(), b.row.data());
  filter_columns(b.row.data(), columns_, x_taps_, b.x_start.data(), col_lo_, b.x_weight.data(), out);
}

void ResamplePlan::write_all(const Pixels& src, const std::uint8_t** rows) const {
  for (int i = 0; i < rows_; ++i) {
    for (int k = 0; k < y_taps_; ++k) rows[k] = src.row(first_row(i) + k);
    write(i, rows);
  }
}

void resample_into(const Pixels& src, Image& dst, double x, double y, double w, double h, ResampleBuffers& b) {
  resample_into(src, dst, x, y, w, h, b, View{0, 0, 0, 0, dst.width, dst.height});
}

void resample_into(const Pixels& src, Image& dst, double x, double y, double w, double h, ResampleBuffers& b,
                   const View& view) {
  ResamplePlan plan;
  if (!plan.prepare(src.width, src.height, dst, x, y, w, h, view, b)) return;
  std::vector<const std::uint8_t*> rows(plan.taps());
  plan.write_all(src, rows.data());
}

}  // namespace zel::picture
