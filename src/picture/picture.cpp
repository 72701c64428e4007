#include "picture/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "picture/resample.h"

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

bool Canvas::draw(LoadedPicture& picture, double x, double y, double w, double h, std::uint32_t background) {
  if (!(w > 0 && h > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) {
    return true;  // nothing to draw
  }
  // Nothing visible: the picture is not decoded at all.
  if (covered_pixels(x, w, width()).empty() || covered_pixels(y, h, height()).empty()) return true;

  Pixels decoded;
  if (!decode(picture, w, h, decoded, background)) return false;
  resample_into(decoded, image_, x, y, w, h, resample_);
  return true;
}

bool Canvas::decode(LoadedPicture& picture, double w, double h, Pixels& decoded, std::uint32_t background) {
  // The decoder is asked for at least the drawn size; it may return its own size instead.
  auto wanted = [](double size) {
    return static_cast<int>(std::clamp(std::ceil(size - 1e-6), 1.0, double(kMaxPictureSide)));
  };
  // A picture as large as the limits allow may still be more than the memory at hand: that is a
  // picture that cannot be shown, not the end of the program.
  decoded.background = background;
  try {
    if (!picture.decode(wanted(w), wanted(h), decoded)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return decoded.width > 0 && decoded.height > 0 && decoded.stride >= decoded.width * 3 &&
         decoded.rgb.size() >= static_cast<std::size_t>(decoded.stride) * (decoded.height - 1) +
                                   static_cast<std::size_t>(decoded.width) * 3;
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
