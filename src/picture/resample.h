// Resampling a decoded picture into the canvas.
//
// A separable filter in fixed point. Shrinking uses Lanczos (three lobes) widened by the scale factor,
// so every source pixel counts (area-covering, no skipped pixels); enlarging interpolates with a
// Catmull-Rom cubic, whose small negative lobe keeps enlarged hard edges from ringing. Pixels beyond the picture's
// edges repeat the edge pixel. Results are clamped to 0..255, which also cuts the filter's overshoot next to hard edges
// at black and white.
//
// Geometry: the picture covers the real rectangle [x, x + w) x [y, y + h) of the canvas. Canvas pixel
// i (centre i + 0.5) samples the picture at (i + 0.5 - x) * picture_width / w, so a fractional
// position or size shifts the picture by that fraction; the pixels written are those whose index lies
// in [round(x), round(x + w)) (round = half up), cut to the canvas. Along an axis where the picture is
// drawn at its own size, x is taken as round(x): the picture is copied pixel for pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture.h"

namespace zel::picture {

// Fractional bits of the filter weights (1.0 = 1 << kWeightBits).
constexpr int kWeightBits = 14;

// The canvas pixels [begin, end) a real span [pos, pos + size) covers, cut to [0, limit).
struct PixelSpan {
  int begin = 0;
  int end = 0;
  bool empty() const { return end <= begin; }
};
PixelSpan covered_pixels(double pos, double size, int limit);

// Filter taps of one axis: output pixel begin + i reads taps source pixels from start[i] on with the
// weights weight[i * taps .. i * taps + taps), which add up to exactly 1 << kWeightBits.
// Returns taps.
int build_axis_filter(int source_size, double pos, double size, PixelSpan out, std::vector<std::int32_t>& start,
                      std::vector<std::int16_t>& weight);

// Whether this build has vector passes (SSE2) beside the plain loops.
bool resample_has_vector_passes();

// The drawing of one picture into a view of dst, planned from the picture's size and taken row by row:
// canvas row i reads the taps() picture rows from first_row(i) on, and is written by write(i) once
// they are at hand. The rows come from whoever holds them: the whole decoded picture, or the window
// of rows a decoder has handed over so far (picture.h, RowSink).
class ResamplePlan {
 public:
  // Plans src_w x src_h pixels stretched over [x, x + w) x [y, y + h), x and y in the view's pixels,
  // cut to the view and to dst; `buffers` holds the tables and must outlive the plan. False when no
  // canvas pixel is covered (nothing to write). Sizes must be positive.
  bool prepare(int src_w, int src_h, Image& dst, double x, double y, double w, double h, const View& view,
               ResampleBuffers& buffers);
  // The canvas rows written.
  int rows() const { return rows_; }
  int taps() const { return y_taps_; }
  // The first picture row canvas row i reads, and the lowest any canvas row from i on reads.
  int first_row(int i) const;
  int lowest_row_from(int i) const;
  // Writes canvas row i from the picture's rows first_row(i) .. first_row(i) + taps() - 1, `rows[k]`
  // pointing at the first pixel of picture row first_row(i) + k.
  void write(int i, const std::uint8_t* const* rows) const;
  // Writes every canvas row from the whole picture `src`; `rows` has room for taps() pointers.
  void write_all(const Pixels& src, const std::uint8_t** rows) const;

 private:
  Image* dst_ = nullptr;
  ResampleBuffers* b_ = nullptr;
  int rows_ = 0, first_out_ = 0, x_begin_ = 0, columns_ = 0, dx_ = 0, dy_ = 0;
  int x_taps_ = 0, y_taps_ = 0, col_lo_ = 0, pairs_ = 0;
  std::size_t count_ = 0;
};

// Draws src stretched over [x, x + w) x [y, y + h) into dst, cut to dst. Sizes must be positive.
void resample_into(const Pixels& src, Image& dst, double x, double y, double w, double h, ResampleBuffers& buffers);
// The same into a view of dst (picture.h): x, y in the view's pixels, cut to the view and to dst.
void resample_into(const Pixels& src, Image& dst, double x, double y, double w, double h, ResampleBuffers& buffers,
                   const View& view);

}  // namespace zel::picture
