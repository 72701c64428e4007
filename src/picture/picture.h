// Pictures and the composition canvas.
//
// A LoadedPicture is a picture file whose header has been read: it knows its size and decodes its
// pixels when asked, at the smallest size that still covers what will be drawn (a JPEG can be
// decoded at n/8 of its size for a fraction of the cost). Each backend supplies the decoders; the
// canvas, the resampling and the bitmap writer are the same everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::picture {

// 24-bit pixels, blue-green-red, rows padded to 4 bytes, stored bottom-up exactly as in a BMP file,
// so the canvas is written with one call.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> data;

  static int stride_for(int width) { return (width * 3 + 3) & ~3; }
  int stride() const { return stride_for(width); }
  // Row y counted from the top.
  std::uint8_t* row(int y) { return data.data() + static_cast<std::size_t>(height - 1 - y) * stride(); }
  const std::uint8_t* row(int y) const { return data.data() + static_cast<std::size_t>(height - 1 - y) * stride(); }
  // Resizes, reusing the buffer when it is large enough. Contents are undefined afterwards.
  void resize(int w, int h);
};

// Decoded pixels handed from a decoder to the canvas: top-down rows of 3 bytes a pixel, R G B.
struct Pixels {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
  std::vector<std::uint8_t> rgb;
  // Set by the caller before decoding: the colour (0x00BBGGRR) a picture's transparent pixels are
  // composed onto, the margin colour. Composing before resampling is the same as resampling
  // premultiplied colours and composing afterwards, so edges take no dark fringe.
  std::uint32_t background = 0;
  const std::uint8_t* row(int y) const { return rgb.data() + static_cast<std::size_t>(y) * stride; }
};

// What each row of a picture still needs in place, RGB to RGB (a colour conversion), before it is
// shown.
class RowConversion {
 public:
  virtual ~RowConversion() = default;
  virtual void convert_row(std::uint8_t* rgb, int width) const = 0;
};

// Rows of a picture handed from its decoder to the canvas as they are decoded, top-down, three bytes
// a pixel R G B, so that the whole picture is never held; or, from a decoder that makes only whole
// pictures, the whole picture at once.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Once, before the first row: the size of the picture as decoded, and what its rows still need, if
  // anything: the sink runs it on each row it keeps (on its second thread, where it draws on two, so
  // that the conversion runs beside the decoder), after row_done() and before it reads the row, and
  // holds it as long as it may, which can be after the decoder has returned. False when its rows
  // cannot be taken (no memory for them): the decoder stops.
  virtual bool start(int width, int height, std::shared_ptr<const RowConversion> conversion = nullptr) = 0;
  // Where the next row's width * 3 bytes go, and that row written; rows come in order, height of them.
  virtual std::uint8_t* row() = 0;
  virtual void row_done() = 0;
  // Instead of start() and the rows: the whole picture.
  virtual bool whole(const Pixels& pixels) = 0;
};

class LoadedPicture {
 public:
  virtual ~LoadedPicture() = default;
  // The picture's own size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Decodes the picture at a size that is at least want_w x want_h where the format allows a
  // cheaper smaller decode, otherwise at its own size. False when the data turns out to be broken.
  virtual bool decode(int want_w, int want_h, Pixels& out) = 0;
  // The same pixels handed to `sink` as they are decoded, where the format and the picture allow
  // (the rows of a sequential picture, stored as shown), otherwise decoded whole and handed over at
  // once (the default). `background` is Pixels::background's colour. False when the data turns out to
  // be broken, when rows may already have been handed over, or when the sink takes none.
  virtual bool decode_rows(int want_w, int want_h, std::uint32_t background, RowSink& sink);

 protected:
  // decode() of a decoder whose decode_rows() hands rows over: the rows kept as `out`.
  bool decode_through_rows(int want_w, int want_h, Pixels& out);
};

// A sink that keeps the rows as Pixels: what decode() makes of a decoder's rows.
class PixelsSink final : public RowSink {
 public:
  explicit PixelsSink(Pixels& out) : out_(out) {}
  bool start(int width, int height, std::shared_ptr<const RowConversion> conversion) override;
  std::uint8_t* row() override;
  void row_done() override;
  bool whole(const Pixels& pixels) override;
  // Every row was handed over.
  bool complete() const { return rows_ == out_.height; }

 private:
  Pixels& out_;
  std::shared_ptr<const RowConversion> conversion_;
  int rows_ = 0;
};

// Largest picture side and area the program accepts; larger declared sizes are refused before any
// memory is taken for them.
constexpr int kMaxPictureSide = 32768;
constexpr std::int64_t kMaxPicturePixels = 1LL << 28;  // 268 megapixels

// Working memory of the resampler: the filter tables of both axes and one intermediate row, kept
// from one draw to the next so that a change allocates nothing once the sizes have been seen.
struct ResampleBuffers {
  std::vector<std::int32_t> x_start, y_start;    // first source pixel of each output pixel
  std::vector<std::int16_t> x_weight, y_weight;  // taps of each output pixel, 1.0 = 1 << 14
  std::vector<std::int32_t> sum;                 // one row being filtered vertically
  std::vector<std::int16_t> row;                 // the same row, filtered, 1.0 = 1 << 6
  std::vector<std::int32_t> x_pair;              // x_weight two by two, for the vector code
  std::vector<std::int32_t> y_lowest;            // the lowest y_start from each output row on
  // The plain loops even where the vector passes would run (up to 64 taps, where the build has
  // SSE2); both give the same bytes, and the tests compare them so.
  bool plain_loops = false;
};

// Where a picture stands on the screen-sized canvas, in pixels (real numbers).
struct PictureRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// The picture's rectangle on a screen_w x screen_h canvas: at its own size, or, with `fit`, widened or
// narrowed to the screen's width and then, if still too tall, to its height, its proportions kept;
// centred either way. A picture larger than the screen and not fitted stands out on every side.
PictureRect picture_rect(int screen_w, int screen_h, int pic_w, int pic_h, bool fit);

// A part of the canvas a picture is drawn into as if it were a screen of its own (one monitor of a
// desk): the drawing's coordinates are the view's, whose pixel (0, 0) is the canvas pixel (dx, dy),
// and only the view's pixels [x0, x1) x [y0, y1) are written. The pixels written are exactly those a
// canvas of the view's own size would get.
struct View {
  int dx = 0, dy = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One drawing of a picture: its rectangle in the coordinates of a view of the canvas.
struct Placement {
  PictureRect at;
  View view;
};

class Canvas {
 public:
  const Image& image() const { return image_; }
  Image& image() { return image_; }
  int width() const { return image_.width; }
  int height() const { return image_.height; }

  // Sizes the drawing area in pixels; what it holds afterwards is undefined until the next fill.
  void resize(int w, int h) { image_.resize(w, h); }
  // Gives the drawing area's memory back: 0 x 0 until the next resize.
  void release() { image_ = Image{}; }
  // Fills the rectangle (inclusive corners, clipped to the canvas) with a 0x00BBGGRR colour.
  void fill(int x1, int y1, int x2, int y2, std::uint32_t colour);
  // Draws the picture with its top-left corner at (x, y) stretched to w x h (real numbers; the
  // parts outside the canvas are cut), its transparent pixels over `background` (0x00BBGGRR). False
  // when the picture cannot be decoded. The picture is resampled as its decoder hands its rows over
  // (on a second thread where the machine has two cores), so a sequential picture is never held
  // whole; a resident program keeps no decoded pixels after a change.
  bool draw(LoadedPicture& picture, double x, double y, double w, double h, std::uint32_t background = 0);
  // The same for several drawings of one picture from one decoding (each monitor of a desk), decoded
  // for the largest of them.
  bool draw(LoadedPicture& picture, const std::vector<Placement>& placements, std::uint32_t background = 0);
  // The picture decoded whole for a drawn size of w x h (false when it cannot be), and such pixels
  // drawn into a view of the canvas.
  static bool decode(LoadedPicture& picture, double w, double h, Pixels& out, std::uint32_t background = 0);
  void draw(const Pixels& pixels, double x, double y, double w, double h, const View& view);
  // Whether a drawing may run its resampling on a second thread beside the decoder (it does where
  // the machine has two cores or more, unless told not to); the pixels are the same either way.
  void set_second_thread(bool allowed) { second_thread_ = allowed; }
  // The 54-byte header of a 24-bit BMP file holding the canvas; image().data follows it unchanged.
  std::array<std::uint8_t, 54> bmp_header() const;

 private:
  Image image_;
  ResampleBuffers resample_;
  std::vector<ResampleBuffers> more_resample_;  // the second and further drawings of one decoding
  bool second_thread_ = true;
};

}  // namespace zel::picture
