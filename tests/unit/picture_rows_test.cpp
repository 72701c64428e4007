// Drawing a picture as its decoder hands its rows over: the canvas must come out byte for byte as
// drawing the whole decoded picture makes it, on one thread or two, for one view or several, and a
// picture whose data breaks off part of the way must fail without hanging either thread. The rows
// themselves must be the pixels the libraries' own whole-picture decoding gives.
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "picture/codecs/decoders.h"
#include "picture/resample.h"
#include "picture_encoders.h"
#include "picture_testing.h"
#include "support/bmp_file.h"
#include "support/gif_file.h"

namespace zel::picture {
namespace {

using codecs::open_picture;
using testing::encode_jpeg;
using testing::encode_png;
using testing::encode_webp;
using testing::with_icc;

// RGBA with detail at every scale: gradients, a grid of hard edges, noise, and (when `alpha`) a
// transparent band and soft alpha elsewhere.
std::vector<std::uint8_t> busy_rgba(int w, int h, bool alpha) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  std::mt19937 noise(7);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      const bool grid = (x / 17 + y / 13) % 2 == 0;
      p[0] = static_cast<std::uint8_t>(255 * x / w);
      p[1] = static_cast<std::uint8_t>(grid ? 230 : 20);
      p[2] = static_cast<std::uint8_t>((255 * y / h + noise() % 48) & 0xFF);
      p[3] = !alpha ? 255 : (y > h / 3 && y < h / 2) ? 0 : static_cast<std::uint8_t>(128 + 127 * x / w);
    }
  }
  return px;
}

std::vector<std::uint8_t> rgb_of(const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(rgba.size() / 4 * 3);
  for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return rgb;
}

// Large enough to run the second thread (it starts from a few hundred rows).
constexpr int kW = 731, kH = 587;

struct Sample {
  const char* name;
  std::vector<std::uint8_t> file;
};

// A GIF of the picture's colours reduced to 64 levels of red and green, its frame `top` rows down on
// a screen as tall as the picture, interlaced or not.
std::vector<std::uint8_t> gif_of(const std::vector<std::uint8_t>& rgb, int w, int h, int top, bool interlaced) {
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (int i = 0; i < 256; ++i)
    map->Colors[i] = {static_cast<GifByteType>(i & 0xF0), static_cast<GifByteType>(i << 4), 90};
  const auto file = test::gif_bytes([&](GifFileType* gif) {
    if (EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_ERROR) return false;
    if (EGifPutImageDesc(gif, 5, top, w - 10, h - top - 7, interlaced, nullptr) == GIF_ERROR) return false;
    std::vector<GifPixelType> line(w - 10);
    for (int r = 0; r < h - top - 7; ++r) {
      for (int x = 0; x < w - 10; ++x) {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(r) * w + x) * 3];
        line[x] = static_cast<GifPixelType>((p[0] & 0xF0) | (p[1] >> 4));
      }
      if (EGifPutLine(gif, line.data(), w - 10) == GIF_ERROR) return false;
    }
    return true;
  });
  GifFreeMapObject(map);
  return file.value_or(std::vector<std::uint8_t>{});
}

std::vector<std::uint8_t> profile(const char* name) {
  std::ifstream in(std::string(ZEL_FIXTURES_DIR) + "/colour/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Sample> samples() {
  const auto opaque = busy_rgba(kW, kH, false), clear = busy_rgba(kW, kH, true);
  const auto rgb = rgb_of(opaque);
  const auto jpeg = encode_jpeg(rgb, kW, kH, TJPF_RGB, TJSAMP_420, 85);
  return {
      {"baseline JPEG 4:2:0", jpeg},
      // Its rows converted by the canvas, on the second thread where it draws on two.
      {"baseline JPEG in Display P3", with_icc(jpeg, profile("made-display-p3.icc"), 65000)},
      {"progressive JPEG 4:4:4", encode_jpeg(rgb, kW, kH, TJPF_RGB, TJSAMP_444, 90, TJFLAG_PROGRESSIVE)},
      {"PNG with alpha", encode_png(clear, kW, kH)},
      {"PNG opaque", encode_png(opaque, kW, kH)},
      {"interlaced PNG (decoded whole)", encode_png(clear, kW, kH, {}, true)},
      {"lossy WebP", encode_webp(opaque, kW, kH, 80)},
      {"lossy WebP with alpha", encode_webp(clear, kW, kH, 80)},
      {"lossless WebP", encode_webp(clear, kW, kH)},
      {"GIF, a frame short of the screen", gif_of(rgb, kW, kH, 40, false)},
      {"interlaced GIF (decoded whole)", gif_of(rgb, kW, kH, 40, true)},
      {"BMP stored bottom-up", test::bmp24_file(kW, kH, rgb)},
  };
}

struct Geometry {
  const char* name;
  int canvas_w, canvas_h;
  double x, y, w, h;
};

// Shrunk (so far that the vertical filter leaves its vector path, too), enlarged, at its own size,
// at fractional places, and standing out of the canvas on every side.
const Geometry kGeometries[] = {
    {"fitted, shrunk", 640, 480, 0, 35.3, 640, 513.9},
    {"shrunk by 12", 200, 200, 40.5, 60.25, 731 / 12.0, 587 / 12.0},
    {"shrunk to a line", 64, 64, 0, 31.6, 64, 1.4},
    {"own size, centred", 800, 600, 34.5, 6.5, kW, kH},
    {"enlarged, cut on every side", 900, 700, -210.7, -330.2, 1400.4, 1200.9},
    {"enlarged, mostly below", 500, 400, 10, 380.5, 900, 723},
};

Image blank(int w, int h) {
  Image im;
  im.resize(w, h);
  std::fill(im.data.begin(), im.data.end(), std::uint8_t{0x5A});
  return im;
}

// What the canvas gets from the whole decoded picture: the decoding the drawing asks for, then the
// resampler over the whole picture.
Image drawn_whole(const std::vector<std::uint8_t>& file, const Geometry& g, std::uint32_t margin) {
  Canvas canvas;
  canvas.image() = blank(g.canvas_w, g.canvas_h);
  auto pic = open_picture(file);
  Pixels px;
  if (!pic || !Canvas::decode(*pic, g.w, g.h, px, margin)) return {};
  ResampleBuffers buffers;
  resample_into(px, canvas.image(), g.x, g.y, g.w, g.h, buffers);
  return canvas.image();
}

TEST(RowDrawing, TheCanvasIsTheWholePicturesOnOneThreadAndOnTwo) {
  const std::uint32_t margin = 0x00306090;
  for (const Sample& s : samples()) {
    ASSERT_FALSE(s.file.empty()) << s.name;
    for (const Geometry& g : kGeometries) {
      const Image whole = drawn_whole(s.file, g, margin);
      ASSERT_EQ(whole.width, g.canvas_w) << s.name << ", " << g.name;
      for (const bool two : {false, true}) {
        Canvas canvas;
        canvas.set_second_thread(two);
        canvas.image() = blank(g.canvas_w, g.canvas_h);
        auto pic = open_picture(s.file);
        ASSERT_TRUE(canvas.draw(*pic, g.x, g.y, g.w, g.h, margin)) << s.name << ", " << g.name;
        EXPECT_TRUE(canvas.image().data == whole.data)
            << s.name << ", " << g.name << (two ? ", two threads" : ", one thread");
      }
    }
  }
}

// A desk: three monitors showing one decoding, each its own view of the canvas (one of them
// smaller, so the picture is drawn at two sizes from the rows of one).
TEST(RowDrawing, SeveralViewsFromOneDecodingAreEachAsIfDrawnAlone) {
  const std::vector<Placement> desk = {
      {picture_rect(400, 300, kW, kH, true), View{0, 0, 0, 0, 400, 300}},
      {picture_rect(400, 300, kW, kH, false), View{400, 0, 0, 0, 400, 300}},
      {picture_rect(160, 90, kW, kH, true), View{800, 210, 0, 0, 160, 90}},
  };
  for (const Sample& s : samples()) {
    Canvas each;
    each.image() = blank(960, 300);
    auto whole_pic = open_picture(s.file);
    Pixels px;  // decoded for the largest drawing, the picture at its own size
    ASSERT_TRUE(Canvas::decode(*whole_pic, kW, kH, px, 0x00FFFFFF)) << s.name;
    for (const Placement& p : desk) each.draw(px, p.at.x, p.at.y, p.at.w, p.at.h, p.view);
    for (const bool two : {false, true}) {
      Canvas canvas;
      canvas.set_second_thread(two);
      canvas.image() = blank(960, 300);
      auto pic = open_picture(s.file);
      ASSERT_TRUE(canvas.draw(*pic, desk, 0x00FFFFFF)) << s.name;
      EXPECT_TRUE(canvas.image().data == each.image().data) << s.name << (two ? ", two threads" : ", one thread");
    }
  }
}

// The rows the decoders hand over are the libraries' own whole-picture decoding: TurboJPEG's at
// each scale the drawing may ask for; libwebp's of a lossy picture on one thread (the program's
// decoding filters on a worker of libwebp's beside it); the exact pixels of the lossless formats.
TEST(RowDrawing, TheRowsAreTheLibrariesOwnPixels) {
  const auto opaque = busy_rgba(kW, kH, false);
  const auto rgb = rgb_of(opaque);
  const auto jpeg = encode_jpeg(rgb, kW, kH, TJPF_RGB, TJSAMP_420, 85);
  tjhandle tj = tjInitDecompress();
  for (int eighths = 1; eighths <= 8; ++eighths) {
    const int w = (kW * eighths + 7) / 8, h = (kH * eighths + 7) / 8;
    std::vector<std::uint8_t> reference(static_cast<std::size_t>(w) * h * 3);
    ASSERT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), reference.data(), w, 0, h, TJPF_RGB, 0), 0);
    auto pic = open_picture(jpeg);
    Pixels px;
    // The decoder keeps half again the asked size in hand, so it is asked for 2/3 of this scale's.
    ASSERT_TRUE(pic->decode(w * 2 / 3, h * 2 / 3, px));
    if (px.width != w) continue;  // a scale the headroom rule skips
    EXPECT_TRUE(px.rgb == reference) << eighths << "/8";
  }
  tjDestroy(tj);
  {
    const auto lossy = encode_webp(opaque, kW, kH, 80);
    int w = 0, h = 0;
    std::uint8_t* reference = WebPDecodeRGB(lossy.data(), lossy.size(), &w, &h);
    ASSERT_NE(reference, nullptr);
    auto pic = open_picture(lossy);
    Pixels px;
    ASSERT_TRUE(pic->decode(kW, kH, px));
    EXPECT_TRUE(px.rgb == std::vector<std::uint8_t>(reference, reference + static_cast<std::size_t>(w) * h * 3));
    WebPFree(reference);
  }
  for (const Sample& s :
       {Sample{"PNG", encode_png(opaque, kW, kH)}, Sample{"lossless WebP", encode_webp(opaque, kW, kH)}}) {
    auto pic = open_picture(s.file);
    Pixels px;
    ASSERT_TRUE(pic->decode(kW, kH, px)) << s.name;
    EXPECT_TRUE(px.rgb == rgb) << s.name;
  }
}

// Data that breaks off part of the way: the drawing fails, on either thread count, and returns.
TEST(RowDrawing, APictureCutShortFailsOnEitherThreadCount) {
  for (const Sample& s : samples()) {
    std::vector<std::uint8_t> cut(s.file.begin(), s.file.begin() + static_cast<std::ptrdiff_t>(s.file.size() * 2 / 3));
    for (const bool two : {false, true}) {
      Canvas canvas;
      canvas.set_second_thread(two);
      canvas.image() = blank(320, 240);
      auto pic = open_picture(cut);
      if (!pic) continue;  // refused from its header already
      EXPECT_FALSE(canvas.draw(*pic, 0, 0, 320, 240)) << s.name << (two ? ", two threads" : ", one thread");
    }
  }
}

}  // namespace
}  // namespace zel::picture
