// The canvas: its buffer, filling, drawing pictures with real geometry, resampling, the BMP header.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "picture/codecs/decoders.h"
#include "picture/picture.h"
#include "picture/resample.h"
#include "picture_testing.h"

namespace zel::picture {
namespace {

using testing::colour_of;
using testing::FakePicture;
using testing::make_pixels;
using testing::pixel;
using testing::Rgb;

std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }
std::uint32_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// ---------------------------------------------------------------------------------------------
// Image buffer

TEST(ImageBuffer, RowsArePaddedToFourBytesAndStoredBottomUp) {
  Image im;
  im.resize(5, 3);
  EXPECT_EQ(im.stride(), 16);
  EXPECT_EQ(im.data.size(), 48u);
  EXPECT_EQ(im.row(2), im.data.data());       // the last row comes first
  EXPECT_EQ(im.row(0), im.data.data() + 32);  // the top row last
}

TEST(ImageBuffer, ShrinkingKeepsTheBuffer) {
  Image im;
  im.resize(64, 48);
  const std::uint8_t* before = im.data.data();
  im.resize(10, 7);
  EXPECT_EQ(im.data.data(), before);
  EXPECT_EQ(im.data.size(), static_cast<std::size_t>(Image::stride_for(10)) * 7);
  im.resize(64, 48);
  EXPECT_EQ(im.data.data(), before);
  im.resize(0, 0);
  EXPECT_TRUE(im.data.empty());
}

// ---------------------------------------------------------------------------------------------
// Filling

struct FillCase {
  const char* name;
  int x1, y1, x2, y2;
  int ex0, ey0, ex1, ey1;  // expected filled pixels, inclusive; ex0 > ex1 when none
};

class CanvasFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(CanvasFill, FillsExactlyTheClippedInclusiveRectangle) {
  const FillCase& c = GetParam();
  Canvas canvas;
  canvas.resize(7, 5);  // 21 bytes of pixels + 3 of padding a row
  const Rgb base{10, 20, 30}, paint{0x12, 0x34, 0x56};
  canvas.fill(0, 0, 6, 4, colour_of(base));
  for (int y = 0; y < 5; ++y) std::memset(canvas.image().row(y) + 21, 0xAB, 3);

  canvas.fill(c.x1, c.y1, c.x2, c.y2, colour_of(paint));

  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const bool inside = x >= c.ex0 && x <= c.ex1 && y >= c.ey0 && y <= c.ey1;
      EXPECT_EQ(pixel(canvas.image(), x, y), inside ? paint : base) << "at " << x << "," << y;
    }
    for (int i = 21; i < 24; ++i) EXPECT_EQ(canvas.image().row(y)[i], 0xAB) << "padding of row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasFill,
                         ::testing::Values(FillCase{"Whole", 0, 0, 6, 4, 0, 0, 6, 4},
                                           FillCase{"Inside", 2, 1, 4, 3, 2, 1, 4, 3},
                                           FillCase{"OnePixel", 3, 2, 3, 2, 3, 2, 3, 2},
                                           FillCase{"ReversedCorners", 4, 3, 2, 1, 2, 1, 4, 3},
                                           FillCase{"PastTopLeft", -5, -9, 1, 0, 0, 0, 1, 0},
                                           FillCase{"PastBottomRight", 5, 3, 100, 100, 5, 3, 6, 4},
                                           FillCase{"HugeCoordinates", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 6, 4},
                                           FillCase{"LeftOfCanvas", -9, 0, -1, 4, 1, 1, 0, 0},
                                           FillCase{"BelowCanvas", 0, 5, 6, 9, 1, 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasFillColour, IsStoredBlueGreenRed) {
  Canvas canvas;
  canvas.resize(1, 1);
  canvas.fill(0, 0, 0, 0, 0x00332211);  // 0x00BBGGRR
  EXPECT_EQ(canvas.image().data[0], 0x33);
  EXPECT_EQ(canvas.image().data[1], 0x22);
  EXPECT_EQ(canvas.image().data[2], 0x11);
}

// ---------------------------------------------------------------------------------------------
// Drawing geometry: a flat picture on a margin colour; every pixel of the canvas is checked.

struct DrawCase {
  const char* name;
  int canvas_w, canvas_h;
  int pic_w, pic_h;
  double x, y, w, h;
  int x0, y0, x1, y1;  // expected picture pixels [x0, x1) x [y0, y1)
};

class CanvasDrawGeometry : public ::testing::TestWithParam<DrawCase> {};

TEST_P(CanvasDrawGeometry, PictureCoversExactlyTheRoundedRectangle) {
  const DrawCase& c = GetParam();
  const Rgb margin{0x66, 0x99, 0x33}, colour{200, 40, 90};
  Canvas canvas;
  canvas.resize(c.canvas_w, c.canvas_h);
  canvas.fill(0, 0, c.canvas_w - 1, c.canvas_h - 1, colour_of(margin));
  FakePicture picture(make_pixels(c.pic_w, c.pic_h, [&](int, int) { return colour; }));

  ASSERT_TRUE(canvas.draw(picture, c.x, c.y, c.w, c.h));

  int wrong = 0;
  for (int y = 0; y < c.canvas_h; ++y) {
    for (int x = 0; x < c.canvas_w; ++x) {
      const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
      const Rgb got = pixel(canvas.image(), x, y);
      if (got != (inside ? colour : margin) && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << got << " expected " << (inside ? colour : margin);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasDrawGeometry,
    ::testing::Values(DrawCase{"CentredSameSize", 40, 30, 10, 6, 15, 12, 10, 6, 15, 12, 25, 18},
                      DrawCase{"CentredEnlarged", 40, 30, 10, 6, 10, 9, 20, 12, 10, 9, 30, 21},
                      DrawCase{"CentredShrunk", 40, 30, 80, 48, 10, 9, 20, 12, 10, 9, 30, 21},
                      // Edges round half up: [round(x), round(x + w)).
                      DrawCase{"FractionalGeometry", 40, 30, 10, 6, 14.5, 11.4, 10.2, 6.3, 15, 11, 25, 18},
                      DrawCase{"FittedLandscapeBands", 40, 30, 80, 40, 0, 5, 40, 20, 0, 5, 40, 25},
                      DrawCase{"FittedPortraitBands", 40, 30, 30, 60, 12.5, 0, 15, 30, 13, 0, 28, 30},
                      DrawCase{"LargerCutOnAllSides", 40, 30, 60, 50, -10, -10, 60, 50, 0, 0, 40, 30},
                      DrawCase{"OverBottomRight", 40, 30, 10, 10, 35, 25, 10, 10, 35, 25, 40, 30},
                      DrawCase{"OverTopLeft", 40, 30, 10, 6, -5.5, -3, 10, 6, 0, 0, 5, 3},
                      DrawCase{"OnePixelPictureStretched", 9, 7, 1, 1, 0, 0, 9, 7, 0, 0, 9, 7},
                      DrawCase{"ShrunkToOnePixel", 9, 7, 97, 55, 4, 3, 1, 1, 4, 3, 5, 4},
                      DrawCase{"StretchedOneWayShrunkTheOther", 30, 30, 90, 3, 2, 2, 26, 25, 2, 2, 28, 27},
                      DrawCase{"OddCanvasWidth", 13, 5, 4, 4, 1, 1, 11, 3, 1, 1, 12, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasDraw, LargerPictureIsCutNotMovedOnAllFourSides) {
  // Each picture pixel tells its own coordinates; at 1:1 the canvas must show pixel (x+7, y+11).
  Canvas canvas;
  canvas.resize(40, 30);
  FakePicture picture(make_pixels(60, 50, [](int x, int y) { return Rgb{x * 4, y * 5, 77}; }));
  ASSERT_TRUE(canvas.draw(picture, -7, -11, 60, 50));
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(pixel(canvas.image(), x, y), (Rgb{(x + 7) * 4, (y + 11) * 5, 77})) << "at " << x << "," << y;
    }
  }
}

TEST(CanvasDraw, FractionalPositionShiftsAScaledPictureBySubpixels) {
  // A linear ramp enlarged twice and drawn a quarter pixel right and three quarters down reads that
  // much earlier in the ramp (a cubic that interpolates keeps a ramp straight).
  Canvas canvas;
  canvas.resize(60, 60);
  FakePicture picture(make_pixels(25, 25, [](int x, int y) { return Rgb{10 * x, 10 * y, 0}; }));
  ASSERT_TRUE(canvas.draw(picture, 0.25, 0.75, 50, 50));
  for (int i = 4; i < 44; ++i) {
    EXPECT_NEAR(pixel(canvas.image(), i, 20).r, 10 * ((i + 0.5 - 0.25) / 2 - 0.5), 1.0) << "column " << i;
    EXPECT_NEAR(pixel(canvas.image(), 20, i).g, 10 * ((i + 0.5 - 0.75) / 2 - 0.5), 1.0) << "row " << i;
  }
}

TEST(CanvasDraw, AtItsOwnSizeAPictureIsCopiedPixelForPixelWhereverItStands) {
  // An odd picture centred on an even canvas stands at a half pixel: it still lands whole on the
  // pixels from round(x), round(y) on, every pixel unchanged, and the margin around stays. So also
  // along one axis when the other is scaled.
  struct Case {
    double x, y, w, h;
    int left, top;
  };
  const auto colour = [](int x, int y) { return Rgb{(x * 53) & 255, (y * 91) & 255, (x * y * 7) & 255}; };
  for (const Case c : {Case{2.5, 1.5, 5, 3, 3, 2}, Case{0.49, 2.51, 5, 3, 0, 3}, Case{-1.5, -0.5, 5, 3, -1, 0},
                       Case{2.5, 0, 5, 6, 3, 0}}) {
    Canvas canvas;
    canvas.resize(10, 6);
    canvas.fill(0, 0, 9, 5, 0x0000FF);  // red margin
    FakePicture picture(make_pixels(5, 3, colour));
    ASSERT_TRUE(canvas.draw(picture, c.x, c.y, c.w, c.h));
    const bool rows_exact = c.h == 3;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 10; ++x) {
        const int px = x - c.left, py = y - c.top;
        const bool inside = px >= 0 && px < 5 && (rows_exact ? py >= 0 && py < 3 : true);
        if (!inside) {
          EXPECT_EQ(pixel(canvas.image(), x, y), (Rgb{255, 0, 0})) << c.x << "," << c.y << " at " << x << "," << y;
        } else if (rows_exact) {
          EXPECT_EQ(pixel(canvas.image(), x, y), colour(px, py)) << c.x << "," << c.y << " at " << x << "," << y;
        } else {
          // Rows scaled, columns copied: a column of the canvas is a column of the picture's.
          EXPECT_EQ(pixel(canvas.image(), x, 0).r, colour(px, 0).r) << "column " << x;
        }
      }
    }
  }
}

TEST(CanvasDraw, AsksTheDecoderForTheDrawnSizeRoundedUp) {
  struct Case {
    double w, h;
    int want_w, want_h;
  };
  for (const Case c : {Case{10, 6, 10, 6}, Case{10.2, 6.0000001, 11, 6}, Case{1920, 1080, 1920, 1080},
                       Case{0.6, 0.6, 1, 1}, Case{1e9, 1e9, kMaxPictureSide, kMaxPictureSide}}) {
    Canvas canvas;
    canvas.resize(20, 20);
    FakePicture picture(make_pixels(4, 4, [](int, int) { return Rgb{1, 2, 3}; }));
    ASSERT_TRUE(canvas.draw(picture, 0.2, 0.2, c.w, c.h));
    EXPECT_EQ(picture.wanted_w, c.want_w) << c.w;
    EXPECT_EQ(picture.wanted_h, c.want_h) << c.h;
  }
}

TEST(CanvasDraw, FailedDecodeLeavesTheCanvasUntouched) {
  Canvas canvas;
  canvas.resize(20, 10);
  canvas.fill(0, 0, 19, 9, 0x123456);
  const auto before = canvas.image().data;
  FakePicture broken(make_pixels(4, 4, [](int, int) { return Rgb{}; }), /*decodes=*/false);
  EXPECT_FALSE(canvas.draw(broken, 2, 2, 8, 8));
  EXPECT_EQ(broken.decodes, 1);
  EXPECT_EQ(canvas.image().data, before);
}

TEST(CanvasDraw, NothingVisibleDecodesNothing) {
  struct Case {
    const char* name;
    double x, y, w, h;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c :
       {Case{"LeftOfCanvas", -30, 0, 20, 10}, Case{"BelowCanvas", 0, 10.5, 5, 5}, Case{"ZeroWidth", 3, 3, 0, 5},
        Case{"NegativeHeight", 3, 3, 5, -5}, Case{"LessThanHalfAPixel", 3.1, 3, 0.3, 5},
        Case{"NotANumber", nan, 0, 5, 5}, Case{"Infinite", 0, 0, std::numeric_limits<double>::infinity(), 5}}) {
    Canvas canvas;
    canvas.resize(20, 10);
    canvas.fill(0, 0, 19, 9, 0x123456);
    const auto before = canvas.image().data;
    FakePicture picture(make_pixels(4, 4, [](int, int) { return Rgb{255, 255, 255}; }));
    EXPECT_TRUE(canvas.draw(picture, c.x, c.y, c.w, c.h)) << c.name;
    EXPECT_EQ(picture.decodes, 0) << c.name;
    EXPECT_EQ(canvas.image().data, before) << c.name;
  }
}

TEST(CanvasDraw, DrawsIntoTheCanvasBufferWithoutReallocatingIt) {
  Canvas canvas;
  canvas.resize(64, 48);
  const std::uint8_t* buffer = canvas.image().data.data();
  FakePicture picture(make_pixels(100, 80, [](int x, int y) { return Rgb{x, y, x ^ y}; }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(canvas.draw(picture, 2.5, 1, 60, 45));
  EXPECT_EQ(canvas.image().data.data(), buffer);
}

// ---------------------------------------------------------------------------------------------
// Resampling quality

TEST(Resample, FlatColourStaysExactlyFlatAtEveryScale) {
  struct Case {
    int pic_w, pic_h;
    double x, y, w, h;
  };
  const Case cases[] = {{97, 61, 0, 0, 3, 2},       {3, 2, 0.3, 0.7, 37.4, 29.1}, {64, 64, 0, 0, 23, 41},
                        {1000, 7, 1.5, 0, 37, 29},  {2, 2, 0, 0, 40, 30},         {40, 30, -0.49, 0.49, 40, 30},
                        {333, 222, 0, 0, 40, 26.7}, {5, 500, 17.2, 0, 4.3, 30}};
  for (const Rgb colour : {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{1, 128, 254}}) {
    for (const Case& c : cases) {
      Canvas canvas;
      canvas.resize(40, 30);
      FakePicture picture(make_pixels(c.pic_w, c.pic_h, [&](int, int) { return colour; }));
      ASSERT_TRUE(canvas.draw(picture, c.x, c.y, c.w, c.h));
      const PixelSpan xs = covered_pixels(c.x, c.w, 40), ys = covered_pixels(c.y, c.h, 30);
      for (int y = ys.begin; y < ys.end; ++y) {
        for (int x = xs.begin; x < xs.end; ++x) {
          ASSERT_EQ(pixel(canvas.image(), x, y), colour)
              << c.pic_w << "x" << c.pic_h << " drawn " << c.w << "x" << c.h << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(Resample, ShrinkingAveragesFineDetailInsteadOfPickingPixels) {
  // One-pixel black and white stripes: any sampling that skips source pixels shows stripes or a
  // solid colour; an area-covering filter gives an even grey.
  for (const int out_w : {32, 16, 23, 7}) {
    Canvas canvas;
    canvas.resize(out_w, 4);
    FakePicture picture(make_pixels(64, 8, [](int x, int) { return x % 2 ? Rgb{255, 255, 255} : Rgb{}; }));
    ASSERT_TRUE(canvas.draw(picture, 0, 0, out_w, 4));
    // Away from the picture's edges, where the repeated edge pixel tips the balance.
    for (int x = 3; x < out_w - 3; ++x) EXPECT_NEAR(pixel(canvas.image(), x, 2).g, 127.5, 4) << out_w << " col " << x;
  }
}

TEST(Resample, EnlargingInterpolatesSmoothly) {
  // A linear ramp enlarged four times follows the ramp between the samples (nearest neighbour
  // would make steps of 20).
  Canvas canvas;
  canvas.resize(40, 4);
  FakePicture picture(make_pixels(10, 1, [](int x, int) { return Rgb{20 * x + 30, 0, 0}; }));
  ASSERT_TRUE(canvas.draw(picture, 0, 0, 40, 4));
  for (int i = 6; i < 34; ++i) {
    const double s = (i + 0.5) / 4 - 0.5;
    EXPECT_NEAR(pixel(canvas.image(), i, 1).r, 20 * s + 30, 1.5) << "column " << i;
  }
}

TEST(Resample, HardEdgesRingOnlySlightly) {
  // A step from 64 to 192, enlarged and shrunk: the filter may overshoot a little near the edge
  // (Catmull-Rom about 7 % of the step when enlarging, Lanczos a little more when shrinking), and
  // not at all far from it.
  struct Case {
    int pic_w;
    int out_w;
    double max_overshoot;
  };
  for (const Case c : {Case{16, 64, 0.075}, Case{16, 37, 0.075}, Case{64, 16, 0.12}, Case{64, 27, 0.12}}) {
    Canvas canvas;
    canvas.resize(c.out_w, 2);
    FakePicture picture(make_pixels(c.pic_w, 2, [&](int x, int) {
      return x < c.pic_w / 2 ? Rgb{64, 64, 64} : Rgb{192, 192, 192};
    }));
    ASSERT_TRUE(canvas.draw(picture, 0, 0, c.out_w, 2));
    for (int x = 0; x < c.out_w; ++x) {
      const int v = pixel(canvas.image(), x, 0).r;
      EXPECT_GE(v, 64 - 128 * c.max_overshoot) << c.pic_w << "->" << c.out_w << " col " << x;
      EXPECT_LE(v, 192 + 128 * c.max_overshoot) << c.pic_w << "->" << c.out_w << " col " << x;
    }
    EXPECT_EQ(pixel(canvas.image(), 0, 0).r, 64);
    EXPECT_EQ(pixel(canvas.image(), c.out_w - 1, 0).r, 192);
  }
}

TEST(Resample, FilterTapsAddUpExactlyAndStayInsideThePicture) {
  // Small pictures enlarged with fractional offsets trim taps at the edges: each window must still
  // lie inside the picture, or the vector code reads past the pixels.
  struct Case {
    int source;
    double pos, size;
  };
  const Case cases[] = {{640, 0.3, 3},  {640, 0.3, 17.5}, {640, 0.3, 100}, {640, 0.3, 640}, {640, 0.3, 1999},
                        {2, 0, 40},     {3, 0.3, 37.4},   {10, -0.49, 30}, {10, 0.49, 10},  {7, 0.25, 7},
                        {25, 0.25, 25}, {97, 0, 1},       {4, 0.5, 7.5}};
  std::vector<std::int32_t> start;
  std::vector<std::int16_t> weight;
  for (const Case& c : cases) {
    const PixelSpan out{0, static_cast<int>(std::ceil(c.size))};
    const int taps = build_axis_filter(c.source, c.pos, c.size, out, start, weight);
    ASSERT_EQ(start.size(), static_cast<std::size_t>(out.end));
    ASSERT_EQ(weight.size(), static_cast<std::size_t>(out.end) * taps);
    for (int i = 0; i < out.end; ++i) {
      int sum = 0;
      for (int k = 0; k < taps; ++k) sum += weight[static_cast<std::size_t>(i) * taps + k];
      ASSERT_EQ(sum, 1 << kWeightBits) << c.source << " -> " << c.size << " pixel " << i;
      ASSERT_GE(start[i], 0) << c.source << " -> " << c.size << " pixel " << i;
      ASSERT_LE(start[i] + taps, c.source) << c.source << " -> " << c.size << " pixel " << i;
    }
  }
}

TEST(Resample, SameSizeAtWholePixelsCopiesThePicture) {
  // Lanczos is zero at whole-pixel distances: one tap of weight 1, the pixels unchanged.
  std::vector<std::int32_t> start;
  std::vector<std::int16_t> weight;
  EXPECT_EQ(build_axis_filter(50, 3, 50, PixelSpan{3, 53}, start, weight), 1);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(start[i], i);
}

TEST(Resample, VectorPassesGiveThePlainLoopsBytes) {
  // The same draw through the SSE2 passes and through the plain loops, on pictures with hard
  // black-and-white edges (the filter's overshoot, clamped) and noise: every byte of the canvas the
  // same. The sizes cover enlarging, shrinking up to the vector passes' 64 taps, fractional
  // positions, rows whose byte count is no multiple of 16 (the vector row pass's tail) and a view.
  if (!resample_has_vector_passes()) GTEST_SKIP() << "this build has only the plain loops";
  struct Case {
    int pic_w, pic_h;
    double x, y, w, h;
    View view;
  };
  const View whole{0, 0, 0, 0, 97, 71};
  const Case cases[] = {
      {5, 3, 0, 0, 97, 71, whole},            // enlarging about 20 times: 4 taps
      {16, 16, 0.3, 0.7, 37.4, 29.1, whole},  // a little enlarged, at fractions of a pixel
      {97, 71, 0, 0, 97, 71, whole},          // the same size: one tap
      {200, 150, -3.5, 2.25, 91, 61, whole},  // shrinking about 2 times, cut at the left
      {333, 222, 1, 1, 33, 22, whole},        // about 10 times: some 60 taps, near the 64 the vector passes take
      {1000, 20, 0, 0, 97, 5, whole},         // about 10 times across, enlarged down
      {640, 480, 0, 0, 63, 47, whole},        // about 10 times, a larger picture
      {31, 17, 10.5, 5.5, 61, 37, View{20, 8, 5, 5, 40, 30}},  // into a view of the canvas
  };
  std::uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 24);
  };
  for (const Case& c : cases) {
    const Pixels src = make_pixels(c.pic_w, c.pic_h, [&](int x, int y) {
      if ((x / 3 + y / 2) % 4 == 0) return (x + y) % 2 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
      return Rgb{noise(), noise(), noise()};
    });
    Image vector_drawn, plain_drawn;
    for (Image* im : {&vector_drawn, &plain_drawn}) {
      im->resize(97, 71);
      std::fill(im->data.begin(), im->data.end(), std::uint8_t{77});
    }
    ResampleBuffers vector_buffers, plain_buffers;
    plain_buffers.plain_loops = true;
    resample_into(src, vector_drawn, c.x, c.y, c.w, c.h, vector_buffers, c.view);
    resample_into(src, plain_drawn, c.x, c.y, c.w, c.h, plain_buffers, c.view);
    const std::string what = std::to_string(c.pic_w) + "x" + std::to_string(c.pic_h) + " drawn " + std::to_string(c.w) +
                             "x" + std::to_string(c.h);
    ASSERT_NE(vector_drawn.data, std::vector<std::uint8_t>(vector_drawn.data.size(), 77)) << what << ": nothing drawn";
    for (int y = 0; y < 71; ++y) {
      for (int x = 0; x < 97; ++x) {
        ASSERT_EQ(pixel(vector_drawn, x, y), pixel(plain_drawn, x, y)) << what << ", pixel " << x << "," << y;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// BMP header

TEST(CanvasBmpHeader, DescribesTheBufferAsA24BitBottomUpBitmap) {
  Canvas canvas;
  canvas.resize(5, 3);
  const auto h = canvas.bmp_header();
  EXPECT_EQ(h[0], 'B');
  EXPECT_EQ(h[1], 'M');
  EXPECT_EQ(le32(&h[2]), 54u + 48u);  // file size: 3 rows of 16 bytes
  EXPECT_EQ(le32(&h[10]), 54u);       // pixels right after the header
  EXPECT_EQ(le32(&h[14]), 40u);       // BITMAPINFOHEADER
  EXPECT_EQ(static_cast<std::int32_t>(le32(&h[18])), 5);
  EXPECT_EQ(static_cast<std::int32_t>(le32(&h[22])), 3);  // positive: bottom-up
  EXPECT_EQ(le16(&h[26]), 1u);
  EXPECT_EQ(le16(&h[28]), 24u);
  EXPECT_EQ(le32(&h[30]), 0u);  // BI_RGB
  EXPECT_EQ(le32(&h[34]), 48u);
}

TEST(CanvasBmpHeader, HeaderPlusBufferReadsBackAsTheCanvas) {
  for (const int w : {1, 2, 3, 4, 5, 33}) {
    Canvas canvas;
    canvas.resize(w, 7);
    FakePicture picture(make_pixels(w, 7, [](int x, int y) { return Rgb{x * 7, y * 30, 255 - x}; }));
    ASSERT_TRUE(canvas.draw(picture, 0, 0, w, 7));
    const auto header = canvas.bmp_header();
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), canvas.image().data.begin(), canvas.image().data.end());

    auto bmp = codecs::open_picture(file);
    ASSERT_NE(bmp, nullptr) << w;
    Pixels px;
    ASSERT_TRUE(bmp->decode(w, 7, px));
    ASSERT_EQ(px.width, w);
    ASSERT_EQ(px.height, 7);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(testing::pixel(px, x, y), pixel(canvas.image(), x, y)) << w;
    }
  }
}

}  // namespace
}  // namespace zel::picture
