// Where the picture stands on the screen-sized canvas: at its own size centred, or fitted with its
// proportions kept and centred. The program, the benchmark and the fuzz target share this rectangle;
// the exact doubles matter, since the bitmap's edge pixels follow them.
#include <gtest/gtest.h>

#include "picture/picture.h"

namespace zel::picture {
namespace {

struct RectCase {
  const char* what;
  int screen_w, screen_h, pic_w, pic_h;
  bool fit;
  double x, y, w, h;
};

TEST(PictureRect, TheTableOfPlaces) {
  const RectCase cases[] = {
      {"own size, smaller: centred with odd margins", 64, 48, 21, 11, false, 21.5, 18.5, 21, 11},
      {"own size, larger: stands out evenly on every side", 64, 48, 100, 60, false, -18, -6, 100, 60},
      {"own size, larger one way only", 64, 48, 10, 90, false, 27, -21, 10, 90},
      {"own size, the screen's size: the whole screen", 64, 48, 64, 48, false, 0, 0, 64, 48},
      {"fit, wide: the screen's width, bands above and below", 64, 48, 32, 16, true, 0, 8, 64, 32},
      {"fit, tall: the screen's height, bands left and right", 64, 48, 10, 20, true, 20, 0, 24, 48},
      {"fit, the screen's shape, smaller: enlarged to fill", 64, 48, 16, 12, true, 0, 0, 64, 48},
      {"fit, the screen's shape, larger: reduced to fill", 64, 48, 640, 480, true, 0, 0, 64, 48},
      {"fit, larger and wide: reduced", 64, 48, 640, 120, true, 0, 18, 64, 12},
      {"fit, 4:3 on a 1366 x 768 screen", 1366, 768, 1024, 768, true, 171, 0, 1024, 768},
      // Width first, then the height where still too tall: w = (d * e) / (h * d / w), not e * w / h,
      // which differs in the last bit here.
      {"fit, tall with a width in thirds", 64, 48, 3, 7, true, 0x1.5b6db6db6db6ep+4, 0, 0x1.4924924924924p+4, 48},
      {"fit, wide with a height in thirds", 64, 48, 7, 3, true, 0, 0x1.4924924924925p+3, 64, 0x1.b6db6db6db6dbp+4},
      {"fit, a picture 1 pixel wide", 64, 48, 1, 1000, true, 0x1.ff9db22d0e560p+4, 0, 0x1.89374bc6a7efap-5, 48},
      {"fit, a picture 1 pixel high", 64, 48, 1000, 1, true, 0, 0x1.7f7ced916872bp+4, 64, 0x1.0624dd2f1a9fcp-4},
      {"fit, a 1 x 1 picture on an odd screen", 13, 5, 1, 1, true, 4, 0, 5, 5},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureRect r = picture_rect(c.screen_w, c.screen_h, c.pic_w, c.pic_h, c.fit);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.w, c.w);
    EXPECT_EQ(r.h, c.h);
    // Centred: the margins on either side are equal, on both axes.
    EXPECT_DOUBLE_EQ(r.x, c.screen_w - (r.x + r.w));
    EXPECT_DOUBLE_EQ(r.y, c.screen_h - (r.y + r.h));
  }
}

}  // namespace
}  // namespace zel::picture
