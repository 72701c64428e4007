#include "picture/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "picture/resample.h"
#include "picture/second_thread.h"

namespace zel::picture {

PictureRect picture_rect(int screen_w, int screen_h, int pic_w, int pic_h, bool fit) {
  const double d = screen_w, e = screen_h;
  double w = pic_w, h = pic_h;
  if (fit) {
    h = h * d / w;
    w = d;
    if (h > e) {
      w = w * e / h;
      h = e;
    }
  }
  return {(d - w) / 2, (e - h) / 2, w, h};
}

void Image::resize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  // std::vector keeps its capacity when it shrinks, so a canvas of the same or a smaller size
  // allocates nothing. A larger one takes exactly its size: growing the vector itself would double
  // its capacity, and a desk's canvas grown by a few rows would hold twice its memory for good. When
  // the memory cannot be had the image stays as it was.
  const std::size_t bytes = static_cast<std::size_t>(stride_for(w)) * h;
  if (bytes > data.capacity()) {
    std::vector<std::uint8_t> larger;
    larger.reserve(bytes);
    larger.resize(bytes);
    data.swap(larger);
  } else {
    data.resize(bytes);
  }
  width = w;
  height = h;
}

void Canvas::fill(int x1, int y1, int x2, int y2, std::uint32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width() - 1);
  y2 = std::min(y2, height() - 1);
  if (x1 > x2 || y1 > y2) return;

  const std::uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  const std::size_t bytes = static_cast<std::size_t>(x2 - x1 + 1) * 3;
  std::uint8_t* first = image_.row(y1) + static_cast<std::size_t>(x1) * 3;
  for (std::size_t i = 0; i < bytes; i += 3) {
    first[i] = b;
    first[i + 1] = g;
    first[i + 2] = r;
  }
  for (int y = y1 + 1; y <= y2; ++y) {
    std::memcpy(image_.row(y) + static_cast<std::size_t>(x1) * 3, first, bytes);
  }
}

bool LoadedPicture::decode_rows(int want_w, int want_h, std::uint32_t background, RowSink& sink) {
  Pixels whole;
  whole.background = background;
  if (!decode(want_w, want_h, whole)) return false;
  return sink.whole(whole);
}

bool LoadedPicture::decode_through_rows(int want_w, int want_h, Pixels& out) {
  PixelsSink sink(out);
  return decode_rows(want_w, want_h, out.background, sink) && sink.complete();
}

bool PixelsSink::start(int width, int height, std::shared_ptr<const RowConversion> conversion) {
  conversion_ = std::move(conversion);
  out_.width = width;
  out_.height = height;
  out_.stride = width * 3;
  out_.rgb.resize(static_cast<std::size_t>(out_.stride) * height);
  rows_ = 0;
  return true;
}

std::uint8_t* PixelsSink::row() { return out_.rgb.data() + static_cast<std::size_t>(rows_) * out_.stride; }

void PixelsSink::row_done() {
  if (conversion_) conversion_->convert_row(row(), out_.width);
  ++rows_;
}

bool PixelsSink::whole(const Pixels& pixels) {
  const std::uint32_t background = out_.background;
  out_ = pixels;
  out_.background = background;
  rows_ = out_.height;
  return true;
}

namespace {

bool sane(const Pixels& p) {
  return p.width > 0 && p.height > 0 && p.stride >= p.width * 3 &&
         p.rgb.size() >= static_cast<std::size_t>(p.stride) * (p.height - 1) + static_cast<std::size_t>(p.width) * 3;
}

// The size a decoder is asked for: at least the drawn size; it may return its own size instead.
int wanted(double size) { return static_cast<int>(std::clamp(std::ceil(size - 1e-6), 1.0, double(kMaxPictureSide))); }

// Rows below this and the second thread costs more to start than it saves.
constexpr int kThreadedRows = 256;
// The rows the resampler on the second thread is woken for at a time.
constexpr int kBandRows = 32;

// A picture drawn into one or more views of the canvas as its rows are decoded. The rows are kept in
// a ring as tall as the filter's window (plus a band where two threads share it), and each canvas row
// is written as soon as the picture rows it reads are there: by the decoding thread itself, or on a
// second thread that follows it. Either way every canvas row is computed from the same rows by the
// same code, so the pixels do not depend on the threads or on how the decoder cuts its rows.
class Drawing final : public RowSink {
 public:
  Drawing(Image& image, const std::vector<Placement>& placements, std::vector<ResampleBuffers*> buffers,
          bool second_thread)
      : image_(image), placements_(placements), buffers_(std::move(buffers)), may_thread_(second_thread) {}
  ~Drawing() override { finish(); }

  bool start(int width, int height, std::shared_ptr<const RowConversion> conversion) override {
    row_bytes_ = static_cast<std::size_t>(width) * 3;
    width_ = width;
    height_ = height;
    conversion_ = std::move(conversion);
    if (!plan(width, height)) return true;  // nothing visible: the rows are taken and dropped
    // The rows each canvas row reads, and below them those a later canvas row still reads.
    int window = 1;
    for (const ResamplePlan& p : plans_) {
      for (int i = 0; i < p.rows(); ++i) window = std::max(window, p.first_row(i) + p.taps() - p.lowest_row_from(i));
    }
    threaded_ = may_thread_ && height >= kThreadedRows && SecondThread::worthwhile();
    // Two threads: the decoder may run two bands ahead of the rows the resampler reads, so that it
    // decodes the next band while the resampler, woken by one, works through it.
    capacity_ = window + (threaded_ ? 2 * kBandRows : 1);
    ring_.resize(row_bytes_ * static_cast<std::size_t>(capacity_));
    next_.assign(plans_.size(), 0);
    needed_ = lowest_needed();
    if (threaded_) {
      thread_ = std::make_unique<SecondThread>();
      // threaded_ is read by the second thread from its start: written again only where none started.
      if (!thread_->start([](void* self) { static_cast<Drawing*>(self)->follow(); }, this)) threaded_ = false;
    }
    return true;
  }

  std::uint8_t* row() override {
    if (plans_.empty() || written_ >= height_) return spare();
    if (threaded_) {
      // The slot of this row is free once the resampler no longer reads the row capacity_ above.
      thread_->lock();
      while (written_ - needed_ >= capacity_) {
        decoder_waits_ = true;
        thread_->wait();
      }
      decoder_waits_ = false;
      thread_->unlock();
    }
    return slot(written_);
  }

  void row_done() override {
    if (plans_.empty() || written_ >= height_) return;
    if (!threaded_) {
      // A row no canvas row reads (above the view) is left as it is.
      if (conversion_ && written_ >= needed_) conversion_->convert_row(slot(written_), width_);
      ++written_;
      needed_ = resample_ready(written_);
      return;
    }
    thread_->lock();
    ++written_;
    if (resampler_waits_ && (written_ >= waiting_for_ || written_ == height_)) thread_->notify();
    thread_->unlock();
  }

  bool whole(const Pixels& pixels) override {
    if (!sane(pixels) || !plan(pixels.width, pixels.height)) return sane(pixels);
    for (const ResamplePlan& p : plans_) p.write_all(pixels, pointers_.data());
    return true;
  }

  // The decoder is done (or gave up): the resampler writes what it can and stops.
  void finish() {
    if (!thread_) return;
    thread_->lock();
    decoder_done_ = true;
    thread_->notify();
    thread_->unlock();
    thread_->join();
    thread_.reset();
  }

 private:
  bool plan(int width, int height) {
    plans_.clear();
    int taps = 1;
    for (std::size_t k = 0; k < placements_.size(); ++k) {
      const Placement& at = placements_[k];
      ResamplePlan p;
      if (p.prepare(width, height, image_, at.at.x, at.at.y, at.at.w, at.at.h, at.view, *buffers_[k])) {
        plans_.push_back(p);
        taps = std::max(taps, p.taps());
      }
    }
    pointers_.resize(taps);
    return !plans_.empty();
  }

  std::uint8_t* slot(int y) { return ring_.data() + static_cast<std::size_t>(y % capacity_) * row_bytes_; }
  std::uint8_t* spare() {
    spare_.resize(std::max(spare_.size(), std::max<std::size_t>(row_bytes_, 1)));
    return spare_.data();
  }

  int lowest_needed() const {
    int lowest = INT32_MAX;
    for (std::size_t k = 0; k < plans_.size(); ++k) lowest = std::min(lowest, plans_[k].lowest_row_from(next_[k]));
    return lowest;
  }

  // Writes every canvas row whose picture rows are among the first `have`; returns the lowest row
  // a canvas row not yet written reads, and in `end` the rows the next one waits for. On the second
  // thread each written row frees the rows no later one reads at once, so the decoder never waits
  // for a whole band to be resampled.
  int resample_ready(int have, int* end = nullptr) {
    int wait_for = INT32_MAX;
    for (std::size_t k = 0; k < plans_.size(); ++k) {
      const ResamplePlan& p = plans_[k];
      int& i = next_[k];
      for (; i < p.rows() && p.first_row(i) + p.taps() <= have; ++i) {
        for (int t = 0; t < p.taps(); ++t) pointers_[t] = slot(p.first_row(i) + t);
        p.write(i, pointers_.data());
        if (threaded_) publish(lowest_needed_after(k, i + 1));
      }
      if (i < p.rows()) wait_for = std::min(wait_for, p.first_row(i) + p.taps());
    }
    if (end) *end = wait_for;
    return lowest_needed();
  }

  // The lowest row still read once plan k has written its rows before `next`.
  int lowest_needed_after(std::size_t k, int next) const {
    int lowest = plans_[k].lowest_row_from(next);
    for (std::size_t j = 0; j < plans_.size(); ++j) {
      if (j != k) lowest = std::min(lowest, plans_[j].lowest_row_from(next_[j]));
    }
    return lowest;
  }

  void publish(int needed) {
    thread_->lock();
    if (needed > needed_) {
      needed_ = needed;
      if (decoder_waits_) thread_->notify();
    }
    thread_->unlock();
  }

  // The second thread: follows the decoder, writing canvas rows as their picture rows come, and
  // waking a band of rows at a time.
  void follow() {
    thread_->lock();
    for (;;) {
      const int have = written_;
      const bool done = decoder_done_;
      // Rows below `needed_` may already be overwritten by the decoder; the rest up to `have` stay
      // until this thread moves `needed_` past them.
      converted_ = std::max(converted_, needed_);
      thread_->unlock();
      if (conversion_) {
        for (; converted_ < have; ++converted_) conversion_->convert_row(slot(converted_), width_);
      }
      int wait_for = 0;
      resample_ready(have, &wait_for);
      thread_->lock();
      if (wait_for == INT32_MAX || done) break;
      while (written_ < wait_for && !decoder_done_) {
        resampler_waits_ = true;
        waiting_for_ = std::min(wait_for + kBandRows, height_);
        thread_->wait();
      }
      resampler_waits_ = false;
    }
    thread_->unlock();
  }

  Image& image_;
  const std::vector<Placement>& placements_;
  std::vector<ResampleBuffers*> buffers_;
  bool may_thread_;
  std::vector<ResamplePlan> plans_;
  std::vector<int> next_;  // each plan's next canvas row
  std::vector<const std::uint8_t*> pointers_;
  std::vector<std::uint8_t> ring_, spare_;
  std::size_t row_bytes_ = 0;
  int width_ = 0, height_ = 0, capacity_ = 1;
  std::shared_ptr<const RowConversion> conversion_;
  int converted_ = 0;  // the second thread's: rows before it converted, or never read
  bool threaded_ = false;
  std::unique_ptr<SecondThread> thread_;
  // Shared by the two threads, under the thread's lock.
  int written_ = 0;  // picture rows handed over
  int needed_ = 0;   // the lowest picture row still to be read
  int waiting_for_ = 0;
  bool decoder_waits_ = false, resampler_waits_ = false, decoder_done_ = false;
};

}  // namespace

bool Canvas::draw(LoadedPicture& picture, double x, double y, double w, double h, std::uint32_t background) {
  return draw(picture, std::vector<Placement>{{{x, y, w, h}, View{0, 0, 0, 0, width(), height()}}}, background);
}

bool Canvas::draw(LoadedPicture& picture, const std::vector<Placement>& placements, std::uint32_t background) {
  double widest = 0, tallest = 0;
  bool visible = false;
  for (const Placement& p : placements) {
    const PictureRect& r = p.at;
    if (!(r.w > 0 && r.h > 0) || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) ||
        !std::isfinite(r.h)) {
      continue;
    }
    widest = std::max(widest, r.w);
    tallest = std::max(tallest, r.h);
    const View& v = p.view;
    const int x1 = std::min(v.x1, width() - v.dx), y1 = std::min(v.y1, height() - v.dy);
    visible = visible || (!covered_pixels(r.x, r.w, x1).empty() && !covered_pixels(r.y, r.h, y1).empty());
  }
  // Nothing visible: the picture is not decoded at all.
  if (!visible) return true;
  std::vector<ResampleBuffers*> buffers{&resample_};
  if (more_resample_.size() + 1 < placements.size()) more_resample_.resize(placements.size() - 1);
  for (std::size_t k = 1; k < placements.size(); ++k) buffers.push_back(&more_resample_[k - 1]);
  // A picture as large as the limits allow may still be more than the memory at hand: that is a
  // picture that cannot be shown, not the end of the program.
  try {
    Drawing drawing(image_, placements, std::move(buffers), second_thread_);
    const bool decoded = picture.decode_rows(wanted(widest), wanted(tallest), background, drawing);
    drawing.finish();
    return decoded;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool Canvas::decode(LoadedPicture& picture, double w, double h, Pixels& decoded, std::uint32_t background) {
  // A picture as large as the limits allow may still be more than the memory at hand: that is a
  // picture that cannot be shown, not the end of the program.
  decoded.background = background;
  try {
    if (!picture.decode(wanted(w), wanted(h), decoded)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return sane(decoded);
}

void Canvas::draw(const Pixels& pixels, double x, double y, double w, double h, const View& view) {
  if (!(w > 0 && h > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  resample_into(pixels, image_, x, y, w, h, resample_, view);
}

std::array<std::uint8_t, 54> Canvas::bmp_header() const {
  std::array<std::uint8_t, 54> h{};
  auto put16 = [&h](int at, std::uint32_t v) {
    h[at] = v & 0xFF;
    h[at + 1] = (v >> 8) & 0xFF;
  };
  auto put32 = [&h](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = (v >> (8 * i)) & 0xFF;
  };
  const auto pixels = static_cast<std::uint32_t>(static_cast<std::size_t>(image_.stride()) * image_.height);
  // BITMAPFILEHEADER
  h[0] = 'B';
  h[1] = 'M';
  put32(2, 54 + pixels);  // file size
  put32(10, 54);          // offset of the pixels
  // BITMAPINFOHEADER: positive height = rows stored bottom-up, as image_ holds them.
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(image_.width));
  put32(22, static_cast<std::uint32_t>(image_.height));
  put16(26, 1);   // planes
  put16(28, 24);  // bits per pixel
  put32(30, 0);   // BI_RGB
  put32(34, pixels);
  put32(38, 2835);  // 72 dots per inch
  put32(42, 2835);
  return h;
}

}  // namespace zel::picture
